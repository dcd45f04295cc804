#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <filesystem>
#include <optional>

namespace bundra::cli {

// Where the project that `add` uses comes from, so `add` can record a source for it. At most
// one field is present.
struct ProjectSourceOptions {
    std::optional<std::filesystem::path> from_path;
    std::optional<platform::iri::Iri> from_url;
    std::optional<std::filesystem::path> as_editable;
    std::optional<std::filesystem::path> as_local_src;
    std::optional<std::filesystem::path> as_local_kpar;
    std::optional<platform::iri::Iri> as_remote_src;
    std::optional<platform::iri::Iri> as_remote_kpar;
    std::optional<platform::iri::Iri> as_remote_git;
    friend bool operator==(const ProjectSourceOptions&, const ProjectSourceOptions&) = default;
};

Command& define_project_source_options(Command& command);

std::expected<ProjectSourceOptions, ParseError> parse_project_source_options(Matches& matches);

} // namespace bundra::cli
