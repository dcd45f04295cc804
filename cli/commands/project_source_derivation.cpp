/*
 * Turns the source options of a command into one override source, or into nothing when no option
 * is set. The options are tried in a fixed order and the first one present wins. Local paths are
 * expressed relative to the project directory, remote locations named directly are taken as given,
 * and a URL to look up goes through the standard resolver, where the first candidate that is a
 * project supplies the source.
 */
#include "cli/commands/project_source_derivation.hpp"

#include "cli/commands/cli_result.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/unresolved_usage.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/project/relative_path_between.hpp"
#include "core/resolve/candidate_item.hpp"
#include "core/resolve/standard_resolver.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

namespace fs = platform::fs;
using OverrideKind = config::OverrideSource::Kind;

constexpr UnresolvedUsageTexts from_url_unresolved_texts{
    "unsupported project locator {}: {}",
    "project not found at {}: {}",
    "{} is not resolvable: {}",
};

// Takes the kind as the caller states it and works only on the path; a path that cannot be
// relativised yields no source.
std::expected<config::OverrideSource, platform::ErrorPtr> local_source(OverrideKind kind,
                                                                       const std::filesystem::path& path,
                                                                       const std::string& project_dir,
                                                                       const std::string& current_dir) {
    auto recorded = relativize_source_path(path.string(), project_dir, current_dir);
    if (!recorded) return std::unexpected(std::move(recorded.error()));
    return config::OverrideSource{kind, std::move(*recorded)};
}

std::expected<config::OverrideSource, platform::ErrorPtr>
source_from_path(const std::filesystem::path& path, const std::string& project_dir, const std::string& current_dir) {
    // What lies at the path decides the kind: a directory is recorded as `LocalSrc`, a file as
    // `LocalKpar`, and anything else is refused. A path whose metadata cannot be read fails before
    // that choice.
    auto metadata = fs::fs_metadata(path.string());
    if (!metadata) return std::unexpected(platform::error_ptr(std::move(metadata.error())));
    if (metadata->is_dir()) return local_source(OverrideKind::LocalSrc, path, project_dir, current_dir);
    if (metadata->is_file()) return local_source(OverrideKind::LocalKpar, path, project_dir, current_dir);
    return std::unexpected(message_error(fmt::format("path `{}` is neither a directory nor a file", path.string())));
}

// The project source of the same kind as a recorded source, keeping its text.
config::OverrideSource override_source_of(const lock::Source& source) {
    // Two alternatives share a kind: an `IndexKpar` becomes a `RemoteKpar` holding its
    // `index_kpar` text, just as a `RemoteKpar` does with its own.
    return std::visit(
        []<class S>(const S& s) -> config::OverrideSource {
            // The branches are chosen at compile time, so each reads only members its alternative
            // has. The last one takes whatever remains and reads `remote_git`; a new alternative
            // without that member stops the build until it gets a branch.
            if constexpr (std::is_same_v<S, lock::Source::Editable>)
                return {OverrideKind::Editable, s.editable};
            else if constexpr (std::is_same_v<S, lock::Source::LocalSrc>)
                return {OverrideKind::LocalSrc, s.src_path};
            else if constexpr (std::is_same_v<S, lock::Source::LocalKpar>)
                return {OverrideKind::LocalKpar, s.kpar_path};
            else if constexpr (std::is_same_v<S, lock::Source::RemoteKpar>)
                return {OverrideKind::RemoteKpar, s.remote_kpar};
            else if constexpr (std::is_same_v<S, lock::Source::IndexKpar>)
                return {OverrideKind::RemoteKpar, s.index_kpar};
            else if constexpr (std::is_same_v<S, lock::Source::RemoteSrc>)
                return {OverrideKind::RemoteSrc, s.remote_src};
            else
                return {OverrideKind::RemoteGit, s.remote_git};
        },
        source.variant);
}

// The first recorded source of the first project found at the URL.
std::expected<config::OverrideSource, platform::ErrorPtr> source_from_url(const platform::iri::Iri& url,
                                                                          const ResolutionOptions& resolution,
                                                                          const config::Config& config,
                                                                          const operations::RunResources& resources) {
    auto indexes = operations::command_index_locations(resolution, config);
    if (!indexes) return std::unexpected(std::move(indexes.error()));
    // No local environment is passed, so the answer comes from the remote and index locations, not
    // from a project already installed for this run.
    const auto resolver =
        resolve::build_standard_resolver(std::nullopt, operations::run_fetcher(resources), std::move(*indexes), resources.runtime);
    const auto usage = resolve::ResolvableUsage::of_iri(url);
    const std::string shown_usage = platform::url::redact_url_userinfo(usage.display());
    auto answer = resolver.resolve(usage);
    if (!answer) return std::unexpected(platform::error_ptr(std::move(answer.error())));
    auto* candidates = answer->candidates();
    // A null pointer means that the answer carries no candidates; the answer itself then supplies
    // the reason for the message.
    if (!candidates)
        return std::unexpected(unresolved_usage_error(*answer, usage.display(), from_url_unresolved_texts));

    // The two layers mean different things: the optional tells whether a project has been met, the
    // expected whether its sources could be listed. A listing error therefore ends the loop and is
    // returned, while a candidate that is itself an error leaves the optional empty and the search
    // goes on.
    std::optional<std::expected<std::vector<lock::Source>, platform::ErrorPtr>> sources;
    while (!sources) {
        // With the candidates error, project A, project B, the error is skipped, A ends the loop
        // and B is not looked at. Running out of candidates before any project is a failure.
        auto item = candidates->next();
        if (!item) return std::unexpected(message_error(fmt::format("unable to find project {}", shown_usage)));
        resolve::visit_candidate_item(
            *item,
            [&](const auto& project) {
                auto listed = project.lock_sources(project::LockContext{});
                if (listed)
                    sources.emplace(std::move(*listed));
                else
                    sources.emplace(std::unexpected(platform::error_ptr(std::move(listed.error()))));
            },
            [](const auto& error) {
                // Tested first so that the error chain is formatted only when debug messages are
                // wanted.
                if (platform::log::enabled(platform::log::Level::Debug, log_targets::add))
                    platform::log::debug(log_targets::add, "skipping candidate project: {}",
                                         platform::format_error_chain(error));
            });
    }
    if (!*sources) return std::unexpected(std::move(sources->error()));
    // A project may list no sources, and `front()` on an empty vector is undefined, so this has to
    // come before the conversion.
    if ((*sources)->empty())
        return std::unexpected(message_error(fmt::format("project found for {} records no source", shown_usage)));
    return override_source_of((*sources)->front());
}

} // namespace

// Gives the text to record for a local path, relative to `project_dir`. With the project in
// `/work/app` and the command run in `/work`, `lib` is canonicalised to `/work/lib` and recorded
// as `../lib`.
std::expected<std::string, platform::ErrorPtr> relativize_source_path(std::string path, const std::string& project_dir,
                                                                      const std::string& current_dir) {
    // A relative path typed in the project directory already has the right base, so it is returned
    // exactly as written, without canonicalising. An absolute path takes the longer way even
    // there.
    if (!fs::is_absolute(path) && fs::paths_equal(current_dir, project_dir)) return path;
    // Canonicalising needs an existing path, so a missing one fails here.
    auto canonical = fs::fs_canonicalize(path);
    if (!canonical) return std::unexpected(platform::error_ptr(std::move(canonical.error())));
    auto relative = project::relative_path_between(*canonical, project_dir);
    if (!relative) return std::unexpected(platform::error_ptr(std::move(relative.error())));
    // A result of `.` means that the path leads to the project directory itself.
    if (*relative == ".") return std::unexpected(message_error("cannot add current project as usage of itself"));
    return std::move(*relative);
}

std::expected<std::optional<config::OverrideSource>, platform::ErrorPtr>
derive_project_source(const ProjectSourceOptions& options, const ResolutionOptions& resolution,
                      const config::Config& config, const std::string& project_dir, const operations::RunContext& context,
                      const operations::RunResources& resources) {
    using Result = std::expected<std::optional<config::OverrideSource>, platform::ErrorPtr>;
    // The helpers return a source or an error, while `Result` also allows for no source. This
    // carries either outcome over, so a success through here holds a source.
    const auto present = [](auto derived) -> Result {
        if (!derived) return std::unexpected(std::move(derived.error()));
        return std::move(*derived);
    };
    const std::string& cwd = context.current_dir;
    // The two `from_` options leave the kind to be worked out; the `as_` options below state it,
    // so those need no look at what the path or URL leads to.
    if (options.from_path) return present(source_from_path(*options.from_path, project_dir, cwd));
    if (options.from_url) return present(source_from_url(*options.from_url, resolution, config, resources));
    if (options.as_editable)
        return present(local_source(OverrideKind::Editable, *options.as_editable, project_dir, cwd));
    if (options.as_local_src)
        return present(local_source(OverrideKind::LocalSrc, *options.as_local_src, project_dir, cwd));
    if (options.as_local_kpar)
        return present(local_source(OverrideKind::LocalKpar, *options.as_local_kpar, project_dir, cwd));
    // A remote location is recorded without being contacted, so an unreachable one is not noticed
    // here.
    if (options.as_remote_src) return config::OverrideSource{OverrideKind::RemoteSrc, options.as_remote_src->as_str()};
    if (options.as_remote_kpar)
        return config::OverrideSource{OverrideKind::RemoteKpar, options.as_remote_kpar->as_str()};
    if (options.as_remote_git) return config::OverrideSource{OverrideKind::RemoteGit, options.as_remote_git->as_str()};
    // No option was set. This is a success without a source, which callers have to tell apart from
    // an error.
    return std::nullopt;
}

} // namespace bundra::cli
