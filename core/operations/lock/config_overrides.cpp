/*
 * Turns the override sources of the configuration into project objects. `override_source_project`
 * picks a builder by the kind of source, `build_override_projects` collects the results for one
 * entry, and `build_config_overrides` repeats that for every identifier. Local kinds are joined
 * onto the base directory, while remote kinds use their text as a URL together with the run's
 * fetcher and runtime, or for git the text alone.
 */
#include "core/operations/lock/config_overrides.hpp"

#include "core/operations/run_fetcher.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/iri/iri.hpp"
#include "platform/url/redact.hpp"
#include "platform/url/url.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

using config::OverrideSource;
using project::SourcedProject;
using BuiltOverride = std::expected<SourcedProject, platform::ErrorPtr>;

BuiltOverride local_src(const std::string& dir) {
    return SourcedProject(SourcedProject::LocalSrc{project::LocalSrcProject::at(dir)});
}

// Takes both forms of the path: `dir` is where the files are read, `text` is the path as
// configured, which the project keeps for its record.
BuiltOverride editable(const std::string& dir, const std::string& text) {
    return SourcedProject(
        SourcedProject::Editable{project::EditableProject{project::LocalSrcProject::at(dir), text, false}});
}

// The fetching project is asynchronous, so it is wrapped in a reader that runs it on the shared
// runtime and gives plain blocking calls.
BuiltOverride remote_kpar(const std::string& text, const RunResources& resources) {
    auto project = project::remote_kpar_project_from_url(text, run_fetcher(resources), std::nullopt);
    if (!project) return std::unexpected(platform::error_ptr(std::move(project.error())));
    return SourcedProject(
        SourcedProject::RemoteKpar{project::BlockingProjectReader(std::move(*project), resources.runtime)});
}

BuiltOverride remote_src(const std::string& text, const RunResources& resources) {
    auto url = platform::url::Url::parse(text);
    // A URL can carry a user name and password, so that part is redacted before the text goes into
    // the message.
    if (!url)
        return std::unexpected(platform::make_error<platform::MessageError>(
            fmt::format("failed to parse project url `{}`", platform::url::redact_url_userinfo(text))));
    return SourcedProject(SourcedProject::RemoteSrc{project::BlockingProjectReader(
        project::RemoteSrcProject(std::move(*url), run_fetcher(resources)), resources.runtime)});
}

// Needs no fetcher or runtime, unlike the other remote kinds; a text that is not accepted as a git
// URL fails here.
BuiltOverride remote_git(const std::string& text) {
    auto project = project::git_project_new(text);
    if (!project) return std::unexpected(platform::error_ptr(std::move(project.error())));
    return SourcedProject(SourcedProject::RemoteGit{std::move(*project)});
}

BuiltOverride override_source_project(const OverrideSource& source, const std::string& base_dir,
                              const RunResources& resources) {
    switch (source.kind) {
    // With the base `/w` and the text `libs/a`, the files are read from `/w/libs/a` while `libs/a`
    // is what gets recorded. Passing the joined path twice would put a machine's own directory
    // into the record.
    case OverrideSource::Kind::Editable: return editable(platform::fs::join(base_dir, source.text), source.text);
    case OverrideSource::Kind::LocalSrc: return local_src(platform::fs::join(base_dir, source.text));
    case OverrideSource::Kind::LocalKpar:
        return SourcedProject(
            SourcedProject::LocalKpar{project::LocalKparProject(platform::fs::join(base_dir, source.text))});
    case OverrideSource::Kind::RemoteKpar: return remote_kpar(source.text, resources);
    case OverrideSource::Kind::RemoteSrc: return remote_src(source.text, resources);
    case OverrideSource::Kind::RemoteGit: return remote_git(source.text);
    }
    // Each case returns, so this is reached only by a value outside those listed. A new kind needs
    // its own case above.
    platform::unreachable("override source kind");
}

} // namespace

// One project per source, in the same order. A failure drops those already built, so callers never
// see a partial list. An entry without sources gives an empty list.
std::expected<std::vector<OverrideProject>, platform::ErrorPtr>
build_override_projects(const config::ConfigProject& entry, const std::string& base_dir,
                        const RunResources& resources) {
    std::vector<OverrideProject> projects;
    projects.reserve(entry.sources.size());
    for (const auto& source : entry.sources) {
        auto project = override_source_project(source, base_dir, resources);
        if (!project) return std::unexpected(std::move(project.error()));
        projects.emplace_back(std::move(*project));
    }
    return projects;
}

// Unlike a table keyed by identifier, this list keeps repeats: an identifier named by two entries
// appears twice, in configuration order.
std::expected<ProjectOverrides, platform::ErrorPtr>
build_config_overrides(const std::vector<config::ConfigProject>& entries, const std::string& base_dir,
                       const RunResources& resources) {
    ProjectOverrides overrides;
    for (const auto& entry : entries) {
        for (const auto& identifier : entry.identifiers) {
            // Built inside the inner loop, so each identifier owns its projects. An entry with two
            // identifiers and three sources gives two overrides of three projects each, six
            // objects in all. An entry without identifiers is skipped, and its sources are not
            // checked.
            auto projects = build_override_projects(entry, base_dir, resources);
            if (!projects) return std::unexpected(std::move(projects.error()));
            if (auto iri = platform::iri::Iri::parse(identifier); !iri)
                return std::unexpected(platform::error_ptr(std::move(iri.error())));
            overrides.push_back(ProjectOverride{identifier, std::move(*projects)});
        }
    }
    return overrides;
}

} // namespace bundra::operations
