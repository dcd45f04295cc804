/*
 * Decides which dependencies and which metamodel a published project may name, working on the text
 * of the addresses alone. `check_publish_usage` sorts a usage by its form, and only resource
 * addresses can pass; these go on to the standard-library rules or to the purl parser.
 * `publish_metamodel_kind` uses the same two namespaces and the same release-date test, so a
 * library and a metamodel follow one date rule.
 */
#include "core/operations/publish/publish_usage_checks.hpp"

#include "core/model/identifier_checks.hpp"
#include "core/model/purl.hpp"

#include <array>
#include <span>

namespace bundra::operations {
namespace {

// The namespaces under which the SysML v2 and KerML specifications publish their metamodels and
// standard-library archives; both are 31 characters long.
constexpr std::string_view kSysmlPrefix = "https://www.omg.org/spec/SysML/";
constexpr std::string_view kKermlPrefix = "https://www.omg.org/spec/KerML/";

constexpr std::array<std::string_view, 7> kSysmlLibraries{"/Systems-Library.kpar",
                                                          "/Analysis-Domain-Library.kpar",
                                                          "/Cause-and-Effect-Domain-Library.kpar",
                                                          "/Geometry-Domain-Library.kpar",
                                                          "/Metadata-Domain-Library.kpar",
                                                          "/Quantities-and-Units-Domain-Library.kpar",
                                                          "/Requirement-Derivation-Domain-Library.kpar"};
constexpr std::array<std::string_view, 3> kKermlLibraries{"/Semantic-Library.kpar", "/Data-Type-Library.kpar",
                                                          "/Function-Library.kpar"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

using UsageCheck = std::expected<void, PublishError>;

// A resource under one specification's namespace must name one of its libraries after a
// release date, without a version constraint.
UsageCheck check_library(const model::InterchangeProjectUsageRaw::Resource& usage, std::string_view prefix,
                      std::span<const std::string_view> libraries) {
    const std::string& iri = usage.resource;
    for (const std::string_view library : libraries) {
        // Each library name begins with its only slash, so an address can end with at most one of
        // them and the order of the list does not matter.
        if (!iri.ends_with(library)) continue;
        // An address with no room for a release between the two (the library right after the
        // namespace) has an empty release rather than an overlapping one.
        const std::size_t end = iri.size() - library.size();
        // With the 31-character namespace, `20250201` and the 21 characters of
        // `/Systems-Library.kpar`, the address has 60 characters, `end` is 39 and the release is
        // the 8 characters from 31. When the library shares the namespace's final slash, `end` is
        // 30, and the unsigned subtraction would wrap without this test.
        const std::string release = end > prefix.size() ? iri.substr(prefix.size(), end - prefix.size()) : "";
        if (!is_release_date(release))
            return std::unexpected(PublishError(PublishError::InvalidStdLibVersion{iri, release}));
        // The release in the address already fixes the version, so a constraint is refused even if
        // it would match.
        if (usage.version_constraint)
            return std::unexpected(
                PublishError(PublishError::StdWithVersionConstraint{iri, *usage.version_constraint}));
        return {};
    }
    return std::unexpected(PublishError(PublishError::UnknownStdLib{iri}));
}

// A matching namespace settles the case: an unknown library below it is reported as
// `UnknownStdLib` and is never tried as a purl.
UsageCheck check_resource(const model::InterchangeProjectUsageRaw::Resource& usage) {
    const std::string& iri = usage.resource;
    if (iri.starts_with(kSysmlPrefix)) return check_library(usage, kSysmlPrefix, kSysmlLibraries);
    if (iri.starts_with(kKermlPrefix)) return check_library(usage, kKermlPrefix, kKermlLibraries);
    auto purl = model::parse_bundra_purl(iri);
    if (!purl) return std::unexpected(PublishError(PublishError::InvalidPurl{iri, std::move(purl.error())}));
    // The parser has three outcomes: an error, an empty result and a purl. An empty result means
    // the address is of no kind allowed here.
    if (!*purl) return std::unexpected(PublishError(PublishError::DisallowedUsage{iri}));
    return {};
}

} // namespace

bool is_release_date(std::string_view text) {
    // The length test comes first because the month below reads positions 4 and 5, and the digit
    // loop makes that arithmetic meaningful.
    if (text.size() != 8 || !text.starts_with("20")) return false;
    for (const char c : text) {
        if (!is_digit(c)) return false;
    }
    // `20251301` gives month 13 and is refused. The last two digits need only be digits, so
    // `20250200` passes.
    const int month = (text[4] - '0') * 10 + (text[5] - '0');
    return month >= 1 && month <= 12;
}

std::expected<void, PublishError> check_publish_usage(const model::InterchangeProjectUsageRaw& usage) {
    using Usage = model::InterchangeProjectUsageRaw;
    if (const auto* resource = std::get_if<Usage::Resource>(&usage.form)) return check_resource(*resource);
    if (const auto* dir = std::get_if<Usage::Directory>(&usage.form))
        return std::unexpected(PublishError(PublishError::PathUsage{dir->dir}));
    if (const auto* kpar = std::get_if<Usage::KparPath>(&usage.form))
        return std::unexpected(PublishError(PublishError::PathUsage{kpar->kpar_path}));
    // Whatever is not one of the three forms above must be `Unknown`; a form added to the variant
    // without a branch here would make this `std::get` throw.
    const auto& unknown = std::get<Usage::Unknown>(usage.form);
    return std::unexpected(PublishError(PublishError::InfoMetaValidation{
        "project", model::InterchangeProjectValidationError(model::InterchangeProjectValidationError::UnknownUsageKind{
                       model::usage_keys_text(unknown.object)})}));
}

std::expected<MetamodelKind, PublishError> publish_metamodel_kind(const std::optional<std::string>& metamodel) {
    if (!metamodel) return std::unexpected(PublishError(PublishError::MissingMetamodel{}));
    const std::string& iri = *metamodel;
    const bool sysml = iri.starts_with(kSysmlPrefix);
    if (!sysml && !iri.starts_with(kKermlPrefix))
        return std::unexpected(PublishError(PublishError::UnsupportedMetamodel{iri}));
    // The SysML length serves both namespaces only because they are equally long; if one changes,
    // take the length of the prefix that matched.
    const std::string_view release = std::string_view(iri).substr(kSysmlPrefix.size());
    if (!is_release_date(release))
        return std::unexpected(PublishError(PublishError::InvalidMetamodelVersion{iri, std::string(release)}));
    return sysml ? MetamodelKind::SysML : MetamodelKind::KerML;
}

} // namespace bundra::operations
