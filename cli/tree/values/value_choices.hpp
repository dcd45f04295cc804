#pragma once

#include "cli/parser/possible_value.hpp"
#include "cli/parser/value_parser.hpp"
#include "core/operations/sources/dependency_scope.hpp"
#include "core/operations/build/kpar_compression.hpp"
#include "platform/error/internal_error.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::cli {

// The project commands' own choices, offered here under their command-line names.
using operations::DependencyScope;
using operations::KparCompression;
// The language whose metamodel a project declares.
enum class MetamodelKind { SysML, KerML };
// The release of the standard metamodel.
enum class MetamodelRelease { Release20250201 };
// Whether publishing obtains its credentials through a CI identity.
enum class TrustedPublishingMode { Auto, Always, Never };

template <class E>
using ChoiceMembers = std::vector<std::pair<E, PossibleValue>>;

// The members of a value choice in declaration order: the order of matching and of listings.
template <class E>
const ChoiceMembers<E>& choice_members();

template <>
const ChoiceMembers<DependencyScope>& choice_members<DependencyScope>();
template <>
const ChoiceMembers<MetamodelKind>& choice_members<MetamodelKind>();
template <>
const ChoiceMembers<MetamodelRelease>& choice_members<MetamodelRelease>();
template <>
const ChoiceMembers<KparCompression>& choice_members<KparCompression>();
template <>
const ChoiceMembers<TrustedPublishingMode>& choice_members<TrustedPublishingMode>();

// Exact, case-sensitive match of a value text or alias; a miss lists the visible value texts.
template <class E>
ValueParser parse_cli_enum_value() {
    return enum_parser<E>(choice_members<E>());
}

template <class E>
const PossibleValue& possible_value(E member) {
    for (const auto& [value, possible] : choice_members<E>()) {
        if (value == member) return possible;
    }
    throw platform::InternalError("value choice without a possible value");
}

// The word that selects a member.
template <class E>
const std::string& value_text(E member) {
    return possible_value(member).name;
}

// The value texts that an invalid-value error lists: not hidden, in order, no aliases.
template <class E>
std::vector<std::string> collect_cli_enum_possible_values() {
    std::vector<PossibleValue> values;
    for (const auto& member : choice_members<E>())
        values.push_back(member.second);
    return visible_names(values);
}

// The OMG identifier of the kind's metamodel without its release; the release text follows
// directly.
std::string_view metamodel_identifier_prefix(MetamodelKind kind);

// The default of `build --compression`, worked out once and kept for the process.
const std::string& default_kpar_compression_text();

} // namespace bundra::cli
