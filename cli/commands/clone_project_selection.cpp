/*
 * Finds the project to clone and copies it into the target directory. The locator arguments are
 * first reduced to either an IRI or a path; a path is opened as an archive or a source directory,
 * while an IRI is resolved to candidates from which one version is chosen. Both routes end in
 * `copy_into_target`, and both check a requested version before anything is copied. The result
 * keeps the decided locator, so the caller can tell which route was taken.
 */
#include "cli/commands/clone_project_selection.hpp"

#include "cli/commands/candidate_version_choice.hpp"
#include "cli/commands/cli_result.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/unresolved_usage.hpp"
#include "core/env/copy_project_into_dir.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/project/local_project.hpp"
#include "core/resolve/standard_resolver.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

// An automatic location is tried as an IRI first and becomes a path only if parsing fails, so a
// path whose text is also a valid IRI has to be given through `path`. The final return needs `iri`
// to be set whenever the other two are not.
CloneLocator decide_locator(const CloneProjectLocatorArgs& args) {
    if (args.auto_location) {
        if (auto iri = platform::iri::Iri::parse(*args.auto_location)) return std::move(*iri);
        return *args.auto_location;
    }
    if (args.path) return args.path->string();
    return *args.iri;
}

// The line break and indent put the target on a line of its own below the heading.
std::string target_line(std::string_view head, std::string_view target) {
    return fmt::format("{} to\n             `{}`", head, target);
}

template <class Project>
CliResult copy_into_target(const Project& project, const std::string& target) {
    if (auto copied = env::copy_project_into_dir(project, target); !copied)
        return std::unexpected(platform::error_ptr(std::move(copied.error())));
    // The name and version are read back from the copy just for the progress line. If they are
    // missing or unreadable the line is left out and the clone still succeeds.
    auto info = project::LocalSrcProject::at(target).read_info();
    if (info && *info)
        platform::log::log_progress(log_targets::clone, "Cloned",
                                    fmt::format("`{}` {}", (*info)->name, (*info)->version));
    return {};
}

// Clones from the local file system. A regular file is opened as a project archive, and a path
// that is not a file is taken as a source directory.
CliResult clone_from_path(const std::string& path, const std::optional<std::string>& version, const std::string& target) {
    auto is_file = platform::fs::fs_is_file(path);
    if (!is_file) return std::unexpected(platform::error_ptr(std::move(is_file.error())));
    std::optional<project::LocalProject> project;
    if (*is_file) {
        project::LocalKparProject archive(path);
        // The archive is opened before it is moved into `project`, so a file that can't be opened
        // is reported before its info is read or anything is copied.
        if (auto opened = archive.open_archive(); !opened) return std::unexpected(platform::error_ptr(std::move(opened.error())));
        project.emplace(project::LocalProject::LocalKpar{std::move(archive)});
    } else {
        project.emplace(project::LocalProject::LocalSrc{project::LocalSrcProject::at(path)});
    }
    // A path offers a single version, so the requested one can only confirm it. The given text is
    // compared as written, without the SemVer parsing done for an IRI: `1.0` does not match a
    // project at `1.0.0`.
    if (version) {
        auto info = project->read_info();
        if (!info) return std::unexpected(platform::error_ptr(std::move(info.error())));
        if (!*info) return std::unexpected(message_error("missing project info"));
        if ((*info)->version != *version)
            return std::unexpected(message_error(
                fmt::format("given version {} does not match project version {}", *version, (*info)->version)));
    }
    // The canonical path serves the message alone, so it is worked out only when that message
    // would be shown. The copy itself uses the project opened above.
    if (platform::log::enabled(platform::log::Level::Info, log_targets::clone)) {
        auto canonical = platform::fs::fs_canonicalize(path);
        if (!canonical) return std::unexpected(platform::error_ptr(std::move(canonical.error())));
        platform::log::log_progress(log_targets::clone, "Cloning",
                                    target_line(fmt::format("project from `{}`", *canonical), target));
    }
    return copy_into_target(*project, target);
}

// Clones by IRI: resolves it, picks one candidate and copies that. An answer without candidates is
// turned into an error that names the usage.
CliResult clone_from_iri(const platform::iri::Iri& iri, const std::optional<std::string>& version,
                         const resolve::CombinedResolver& resolver, const std::string& target) {
    platform::log::log_progress(log_targets::clone, "Cloning",
                                target_line(fmt::format("project with IRI `{}`", iri.as_str()), target));
    const auto usage = resolve::ResolvableUsage::of_iri(iri);
    auto answer = resolver.resolve(usage);
    if (!answer) return std::unexpected(platform::error_ptr(std::move(answer.error())));
    auto* candidates = answer->candidates();
    if (!candidates) return std::unexpected(unresolved_usage_error(*answer, usage.display(), lookup_unresolved_texts));
    // Stays empty when no version was given. Parsing comes after resolving, so an IRI that can't
    // be found is reported ahead of a malformed version.
    std::optional<platform::semver::Version> requested;
    if (version) {
        auto parsed = platform::semver::Version::parse(*version);
        if (!parsed)
            return std::unexpected(message_error(
                fmt::format("failed to parse given version {} as SemVer: {}", *version, parsed.error().message())));
        requested = std::move(*parsed);
    }
    auto chosen = choose_candidate_by_version(*candidates, usage.display(), requested, version);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    // The visitor's callbacks pass their result out through this variable. It starts as success,
    // so the callback for an item that holds an error must overwrite it, or the failure would be
    // lost.
    CliResult copied;
    resolve::visit_candidate_item(
        chosen->item, [&](const auto& project) { copied = copy_into_target(project, target); },
        [&](const auto& error) { copied = std::unexpected(message_error(error.message())); });
    return copied;
}

} // namespace

std::expected<ClonedProject, platform::ErrorPtr> clone_project_into(const CloneProjectLocatorArgs& locator,
                                                                    const std::optional<std::string>& version,
                                                                    const ResolutionOptions& options,
                                                                    const config::Config& config,
                                                                    const operations::RunResources& resources, std::string target) {
    // Index locations are worked out before the locator is looked at, so an error in them ends the
    // clone even when the project comes from a path.
    auto indexes = operations::command_index_locations(options, config);
    if (!indexes) return std::unexpected(std::move(indexes.error()));
    CloneLocator decided = decide_locator(locator);
    const auto resolver =
        resolve::build_standard_resolver(std::nullopt, operations::run_fetcher(resources), std::move(*indexes), resources.runtime);
    const CliResult copied = std::holds_alternative<std::string>(decided)
                                 ? clone_from_path(std::get<std::string>(decided), version, target)
                                 : clone_from_iri(std::get<platform::iri::Iri>(decided), version, resolver, target);
    if (!copied) return std::unexpected(std::move(copied.error()));
    // `target` and `decided` are moved only here, after both routes have finished using them.
    return ClonedProject{project::LocalSrcProject::at(std::move(target)), std::move(decided), options.include_std};
}

} // namespace bundra::cli
