/*
 * Maps usages that name a local path to project candidates. The form of the usage picks the route:
 * a resource IRI is decoded to a path, while directory and archive paths are resolved against the
 * usage's base path. Both routes pass the path through confinement to the allowed directories
 * before a candidate is built from it, and `answer` turns the result of that check into a resolver
 * outcome.
 */
#include "core/resolve/file_resolver.hpp"

#include "core/model/usage_display.hpp"
#include "core/project/path_confinement.hpp"

#include "platform/text/utf8.hpp"
#include "platform/url/file_url.hpp"
#include "platform/url/url.hpp"

namespace bundra::resolve {
namespace {

using FileOutcome = ResolutionOutcome<FileResolver::Candidates>;
using Usage = model::InterchangeProjectUsage;
using project::ConfinementOutcome;
using project::LocalProject;

// The confinement's answer as the resolver's: a path that passes becomes the candidates `make`
// builds from it.
template <class Make>
ResolveResult<FileResolver> answer(project::ConfinementResult confined, Make make) {
    // A failed check is an error of the resolution, whereas a path that was checked and turned
    // down arrives as one of the outcomes below.
    if (!confined) return std::unexpected(FileLocationError(FileLocationError::Io{std::move(confined.error())}));
    return std::visit(
        [&]<class V>(V& v) -> ResolveResult<FileResolver> {
            // `make` runs for an accepted path alone, and before `answer` returns, so a callable
            // that captures its caller's locals by reference is fine here. The last branch takes
            // whatever other outcome there is and passes its message on as unresolvable.
            if constexpr (std::is_same_v<V, ConfinementOutcome::Resolved>)
                return FileOutcome(FileOutcome::Resolved{FileResolver::Candidates(make(std::move(v.path)))});
            else if constexpr (std::is_same_v<V, ConfinementOutcome::NotFound>)
                return FileOutcome(FileOutcome::NotFound{std::move(v.message)});
            else
                return FileOutcome(FileOutcome::Unresolvable{std::move(v.message)});
        },
        confined->outcome);
}

// A foreign scheme is an outcome, so another resolver may still answer; once the scheme is `file`,
// a URL that cannot be turned into a path is an error.
ResolveResult<FileResolver> resolve_file_iri(const FileResolver& resolver, const model::CheckedIri& iri) {
    if (!scheme_is(iri.scheme(), "file"))
        return FileOutcome(FileOutcome::UnsupportedUsageType{"resource is not a file URL"});
    auto url = platform::url::Url::parse(iri.as_str());
    if (!url) return std::unexpected(FileLocationError(FileLocationError::IriNotUrl{iri.as_str(), url.error()}));
    auto path = platform::url::url_to_file_path(*url);
    if (!path) return std::unexpected(FileLocationError(FileLocationError::NoPathInUrl{}));
    // Percent-decoding can produce arbitrary bytes: `%FF` in the URL becomes a byte that is not
    // valid in UTF-8. This has to come before the confinement check, which then sees text paths
    // only.
    if (!platform::text::is_valid_utf8(*path))
        return std::unexpected(FileLocationError(FileLocationError::PathNotUtf8{std::move(*path)}));
    // The IRI does not say whether it means a directory or an archive, so both readings are
    // offered, directory first. `found` is needed twice, hence it is moved from only in the last
    // use.
    return answer(project::path_confinement_check(resolver.allowed_dirs, *path), [](std::string found) {
        std::vector<LocalProject> candidates;
        candidates.emplace_back(LocalProject::LocalSrc{project::LocalSrcProject::at(found)});
        candidates.emplace_back(LocalProject::LocalKpar{project::LocalKparProject(std::move(found))});
        return candidates;
    });
}

// The usage's name and publisher travel with the candidate as expectations; nothing is compared at
// this point.
LocalProject path_candidate(const Usage::Directory& usage, std::string path) {
    auto project = project::LocalSrcProject::at(std::move(path));
    project.expected_name = usage.name;
    project.expected_publisher = std::optional<std::string>(usage.publisher);
    return LocalProject(LocalProject::LocalSrc{std::move(project)});
}

LocalProject path_candidate(const Usage::KparPath& usage, std::string path) {
    project::LocalKparProject project(std::move(path));
    project.expected_name = usage.name;
    project.expected_publisher = usage.publisher;
    return LocalProject(LocalProject::LocalKpar{std::move(project)});
}

// Shared by both path forms; the overload of `path_candidate` chosen by `Form` decides which kind
// of project comes out.
template <class Form>
ResolveResult<FileResolver> resolve_path_usage(const FileResolver& resolver, const Form& form,
                                               const std::string& relative, const std::optional<std::string>& base) {
    // Without a base the relative path has no defined meaning, so it is refused instead of being
    // taken against the process's working directory.
    if (!base) return FileOutcome(FileOutcome::Unresolvable{"cannot resolve relative path usage without a base path"});
    return answer(project::resolve_confined_path(resolver.allowed_dirs, *base, relative), [&](std::string found) {
        std::vector<LocalProject> candidates;
        candidates.push_back(path_candidate(form, std::move(found)));
        return candidates;
    });
}

} // namespace

ResolveResult<FileResolver> resolve_file_usage(const FileResolver& resolver, const ResolvableUsage& usage) {
    return std::visit(
        [&]<class Form>(const Form& form) -> ResolveResult<FileResolver> {
            // The forms are told apart at compile time. A form added to the variant lands in the
            // last branch, which compiles only if it has an `object` member.
            if constexpr (std::is_same_v<Form, Usage::Resource>)
                return resolve_file_iri(resolver, form.resource);
            else if constexpr (std::is_same_v<Form, Usage::Directory>)
                return resolve_path_usage(resolver, form, form.dir, usage.base_path);
            else if constexpr (std::is_same_v<Form, Usage::KparPath>)
                return resolve_path_usage(resolver, form, form.kpar_path, usage.base_path);
            else
                return FileOutcome(FileOutcome::UnsupportedUsageType{model::usage_error_fmt(form.object)});
        },
        usage.usage.form);
}

ResolveResult<FileResolver> FileResolver::resolve(const ResolvableUsage& usage) const {
    return resolve_file_usage(*this, usage);
}

} // namespace bundra::resolve
