/*
 * Turns a usage naming an http or https URL into a lazy sequence of at most two candidates.
 * Resolving checks for a resource IRI, then for the scheme, then parses the URL, and the first
 * check that fails is answered as an outcome, not as an error. The sequence then runs a source
 * tree step and an archive step, each guarded by its own flag, and adds or drops the trailing
 * slash to suit the step.
 */
#include "core/resolve/http_resolver.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::resolve {
namespace {

using HttpOutcome = ResolutionOutcome<HttpCandidates>;

// A trailing slash shows as an empty last segment, so `/a/b/` is tree form and `/a/b` is not; a
// URL without segments counts as tree form too.
bool path_ends_with_slash(const platform::url::Url& url) {
    const auto& segments = url.path_segments();
    return segments.empty() || segments.back().empty();
}

HttpProject source_tree_at(platform::url::Url url, std::shared_ptr<const project::RemoteFetcher> fetcher) {
    return HttpProject(project::RemoteSrcProject(std::move(url), std::move(fetcher)));
}

HttpProject archive_at(const platform::url::Url& url, std::shared_ptr<const project::RemoteFetcher> fetcher) {
    auto project = project::remote_kpar_project_from_url(url.href(), std::move(fetcher), std::nullopt);
    // The text came from a parsed URL.
    if (!project) throw platform::InternalError("internal IO error");
    return HttpProject(std::move(*project));
}

} // namespace

ResolveResult<HttpResolver> http_resolver_resolve(const HttpResolver& resolver, const ResolvableUsage& usage) {
    const model::CheckedIri* iri = usage.resource_iri();
    if (!iri) return HttpOutcome(HttpOutcome::UnsupportedUsageType{"not a url/resource usage"});
    if (!scheme_is(iri->scheme(), "http") && !scheme_is(iri->scheme(), "https"))
        return HttpOutcome(HttpOutcome::UnsupportedUsageType{"not an http(s) URL"});
    auto url = platform::url::Url::parse(iri->as_str());
    if (!url)
        return HttpOutcome(HttpOutcome::Unresolvable{fmt::format("invalid http(s) URL: {}", url.error().message())});
    return HttpOutcome(
        HttpOutcome::Resolved{HttpCandidates(std::move(*url), resolver.fetcher, resolver.try_both_forms)});
}

ResolveResult<HttpResolver> HttpResolver::resolve(const ResolvableUsage& usage) const {
    return http_resolver_resolve(*this, usage);
}

// Each flag is set before its step runs, so a step that yields nothing falls through to the next
// and is not tried again. For `/a/b`, both forms give the tree `/a/b/` and then the archive
// `/a/b`; without them only the archive comes out.
std::optional<HttpProject> HttpCandidates::next() {
    const bool tree_form = path_ends_with_slash(url_);
    if (!src_step_done_) {
        src_step_done_ = true;
        if (tree_form) return source_tree_at(url_, fetcher_);
        if (try_both_forms_) {
            platform::url::Url base = url_;
            base.push_segment("");
            return source_tree_at(std::move(base), fetcher_);
        }
    }
    if (!kpar_step_done_) {
        kpar_step_done_ = true;
        if (!tree_form) return archive_at(url_, fetcher_);
        if (try_both_forms_) {
            // The segment is popped from a copy, because `url()` keeps answering the URL as it was
            // given.
            platform::url::Url archive = url_;
            if (!archive.pop_if_empty_segment()) throw platform::InternalError("internal url processing error");
            return archive_at(archive, fetcher_);
        }
    }
    return std::nullopt;
}

std::optional<HttpProject> http_candidates_next(HttpCandidates& candidates) { return candidates.next(); }

} // namespace bundra::resolve
