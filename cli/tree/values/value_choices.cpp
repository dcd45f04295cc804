/*
 * Holds the tables that tie enum members to their command-line words, help texts and aliases. The
 * header's templates read them through `choice_members` for parsing, lookup and error listings, so
 * one entry serves all three. Each table is a function-local static, built on the first call and
 * then shared by reference. The two lookups at the end give the metamodel identifier prefix and
 * the default compression word.
 */
#include "cli/tree/values/value_choices.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

// Both prefixes end in a slash because the release text is appended directly: `20250201` then
// forms the last path segment.
constexpr std::string_view sysml_prefix = "https://www.omg.org/spec/SysML/";
constexpr std::string_view kerml_prefix = "https://www.omg.org/spec/KerML/";

PossibleValue value(std::string name, std::string help, std::vector<std::string> aliases = {}) {
    return PossibleValue{std::move(name), std::move(help), std::move(aliases), false};
}

} // namespace

template <>
const ChoiceMembers<DependencyScope>& choice_members<DependencyScope>() {
    // A member added to the enum needs an entry here as well: without one no word selects it, and
    // `possible_value` throws an internal error for it.
    static const ChoiceMembers<DependencyScope> members{
        {DependencyScope::None, value("none", "No dependency sources")},
        {DependencyScope::Deps, value("deps", "Dependency sources, excluding SysML v2/KerML standard libraries")},
        {DependencyScope::DepsStd,
         value("deps-std", "Dependency sources, including SysML v2/KerML standard libraries")},
        {DependencyScope::Std, value("std", "Only standard-library dependency sources")},
    };
    return members;
}

template <>
const ChoiceMembers<MetamodelKind>& choice_members<MetamodelKind>() {
    static const ChoiceMembers<MetamodelKind> members{
        {MetamodelKind::SysML,
         value("sysml", fmt::format("SysML v2 metamodel. Identifier: `{}<release>`", sysml_prefix))},
        {MetamodelKind::KerML, value("kerml", fmt::format("KerML metamodel. Identifier: `{}<release>`", kerml_prefix))},
    };
    return members;
}

template <>
const ChoiceMembers<MetamodelRelease>& choice_members<MetamodelRelease>() {
    static const ChoiceMembers<MetamodelRelease> members{
        {MetamodelRelease::Release20250201, value("20250201", "SysMLv2/KerML Release or Beta4")},
    };
    return members;
}

template <>
const ChoiceMembers<KparCompression>& choice_members<KparCompression>() {
    static const ChoiceMembers<KparCompression> members{
        {KparCompression::Stored, value("stored", "Store the files as is")},
        {KparCompression::Deflated, value("deflated", "Compress the files using Deflate")},
    };
    return members;
}

template <>
const ChoiceMembers<TrustedPublishingMode>& choice_members<TrustedPublishingMode>() {
    // `false` is an alias of `never`: parsing accepts it, but the values listed in an error leave
    // it out.
    static const ChoiceMembers<TrustedPublishingMode> members{
        {TrustedPublishingMode::Auto, value("auto", "Use trusted publishing in supported CI environments")},
        {TrustedPublishingMode::Always,
         value("always", "Require trusted publishing and fail outside supported CI environments")},
        {TrustedPublishingMode::Never,
         value("never", "Disable trusted publishing and require explicitly configured publish credentials", {"false"})},
    };
    return members;
}

std::string_view metamodel_identifier_prefix(MetamodelKind kind) {
    // Any kind other than SysML gets the KerML prefix, so a new kind needs its own case here.
    return kind == MetamodelKind::SysML ? sysml_prefix : kerml_prefix;
}

const std::string& default_kpar_compression_text() {
    // Taken from the table, so a change of the `deflated` word carries over to the default. The
    // static keeps the returned reference valid.
    static const std::string text = value_text(KparCompression::Deflated);
    return text;
}

} // namespace bundra::cli
