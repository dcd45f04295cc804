#pragma once

#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/values/value_choices.hpp"
#include "platform/iri/iri.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::cli {

// One field per visible argument of the field command; refused options never hold a value.
struct InfoName {
    std::optional<std::string> set;
};

struct InfoPublisher {
    std::optional<std::string> set;
};

struct InfoDescription {
    std::optional<std::string> set;
    bool clear = false;
};

struct InfoVersion {
    std::optional<std::string> set;
    bool no_semver = false;
};

struct InfoLicense {
    std::optional<std::string> set;
    bool no_spdx = false;
    bool clear = false;
};

struct ListFieldArgs {
    std::optional<std::string> set;
    bool clear = false;
    std::optional<std::string> add;
    // 1-based as the user wrote it; 0 is refused by the removal itself.
    std::optional<std::uint64_t> remove;
    bool numbered = false;
};

struct InfoMaintainer : ListFieldArgs {};
struct InfoTopic : ListFieldArgs {};

struct InfoWebsite {
    std::optional<platform::iri::Iri> set;
    bool clear = false;
};

struct NumberedArgs {
    bool numbered = false;
};

struct InfoUsage : NumberedArgs {};
struct InfoIndex : NumberedArgs {};
struct InfoChecksum : NumberedArgs {};
struct InfoCreated {};

struct InfoMetamodel {
    std::optional<MetamodelKind> set;
    MetamodelRelease release = MetamodelRelease::Release20250201;
    std::optional<std::uint32_t> release_custom;
    std::optional<std::string> set_custom;
    bool clear = false;
};

struct BoolFieldArgs {
    std::optional<bool> set;
    bool clear = false;
};

struct InfoIncludesDerived : BoolFieldArgs {};
struct InfoIncludesImplied : BoolFieldArgs {};

// The field command given after `info`, in the order of the field commands.
using InfoCommand = std::variant<InfoName, InfoPublisher, InfoDescription, InfoVersion, InfoLicense, InfoMaintainer,
                                 InfoWebsite, InfoTopic, InfoUsage, InfoIndex, InfoCreated, InfoMetamodel,
                                 InfoIncludesDerived, InfoIncludesImplied, InfoChecksum>;

// True exactly for the canonical names of the field commands (not for the alias `licence`).
bool is_info_subcommand_name(std::string_view name);

std::expected<InfoCommand, ParseError> parse_info_command(Matches& matches);

} // namespace bundra::cli
