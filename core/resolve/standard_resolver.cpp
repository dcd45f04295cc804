/*
 * Fills a CombinedResolver in stages and returns early at the first missing input: the file and
 * local parts come first, the remote part needs a client, and the index part needs both a client
 * and a list.
 */
#include "core/resolve/standard_resolver.hpp"

namespace bundra::resolve {

CombinedResolver build_standard_resolver(std::optional<LocalEnvResolver> local,
                                         std::shared_ptr<const project::RemoteFetcher> client,
                                         std::optional<std::vector<index::IndexLocation>> indexes,
                                         project::RuntimeHandle runtime) {
    CombinedResolver resolver;
    resolver.file = FileResolver{};
    resolver.local = std::move(local);
    if (!client) return resolver;

    resolver.remote = RemoteResolver{
        .runtime = runtime, .http = HttpResolver{client, true}, .git = GitResolver{}, .http_first = true};
    if (!indexes) return resolver;
    IndexResolver index{.indexes = {}, .runtime = std::move(runtime)};
    index.indexes.resolvers.reserve(indexes->size());
    // Each location is moved out of the by-value list, while the client pointer is copied, so the
    // environments share one fetcher.
    for (index::IndexLocation& location : *indexes)
        index.indexes.resolvers.push_back(IndexEnvResolver{index::IndexEnvironment(std::move(location), client)});
    resolver.index = std::move(index);
    return resolver;
}

} // namespace bundra::resolve
