#pragma once

#include "core/project/remote_fetcher.hpp"
#include "core/resolve/http_project.hpp"
#include "core/resolve/infallible.hpp"
#include "core/resolve/usage_resolver.hpp"

#include "platform/url/url.hpp"

#include <memory>
#include <optional>

namespace bundra::resolve {

// The candidates of one http(s) URL: the URL read as a source tree, then as an archive. Each
// candidate is built only when asked for, and building one sends nothing.
class HttpCandidates {
public:
    using Item = HttpProject;

    HttpCandidates(platform::url::Url url, std::shared_ptr<const project::RemoteFetcher> fetcher, bool try_both_forms)
        : url_(std::move(url)), fetcher_(std::move(fetcher)), try_both_forms_(try_both_forms) {}

    const platform::url::Url& url() const { return url_; }

    std::optional<HttpProject> next();

private:
    platform::url::Url url_;
    std::shared_ptr<const project::RemoteFetcher> fetcher_;
    bool try_both_forms_;
    bool src_step_done_ = false;
    bool kpar_step_done_ = false;
};

// Answers usages whose IRI is an http(s) URL. The URL alone cannot tell a source tree from an
// archive: a URL ending in "/" suggests a source tree, any other an archive, and with
// `try_both_forms` both are offered, the source tree first. It never fails and sends nothing;
// the usage's version constraint is the caller's to apply.
struct HttpResolver {
    using Candidate = HttpProject;
    using Candidates = HttpCandidates;
    using Error = Infallible;

    // The operation's client with its authentication policy, shared by every candidate.
    std::shared_ptr<const project::RemoteFetcher> fetcher;
    bool try_both_forms = true;

    ResolveResult<HttpResolver> resolve(const ResolvableUsage& usage) const;
};

static_assert(UsageResolver<HttpResolver>);

ResolveResult<HttpResolver> http_resolver_resolve(const HttpResolver& resolver, const ResolvableUsage& usage);

// The next candidate, or the end (for good).
std::optional<HttpProject> http_candidates_next(HttpCandidates& candidates);

} // namespace bundra::resolve
