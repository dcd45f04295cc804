#pragma once

#include "cli/tree/locators/clone_locator_args.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/error/error.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace bundra::cli {

// Where `clone` takes its project from: an IRI to resolve, or a path used as written.
using CloneLocator = std::variant<platform::iri::Iri, std::string>;

// What the clone command goes on with after the copy.
struct ClonedProject {
    project::LocalSrcProject target;
    CloneLocator locator;
    bool include_std = false;
};

// Chooses the project (and, for an IRI, its version) and copies it into the existing, empty
// directory `target`. Writes nothing outside the target; what it wrote is the caller's to clear
// after a failure.
std::expected<ClonedProject, platform::ErrorPtr> clone_project_into(const CloneProjectLocatorArgs& locator,
                                                                    const std::optional<std::string>& version,
                                                                    const ResolutionOptions& options,
                                                                    const config::Config& config,
                                                                    const operations::RunResources& resources, std::string target);

} // namespace bundra::cli
