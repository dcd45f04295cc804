#pragma once

#include "core/index/index_location.hpp"
#include "core/project/remote_fetcher.hpp"
#include "core/project/runtime.hpp"
#include "core/resolve/combined_resolver.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace bundra::resolve {

// The combined resolver for real work. The file resolver accepts any local path. With a client
// (the operation's HTTP client with its authentication policy, shared by every part), the HTTP
// resolver offers both forms of every http(s) URL, the git resolver is asked too, HTTP
// candidates come first, and with `indexes` each of them, in order, is asked through an
// environment of its own; without a client there is nothing remote and `indexes` is ignored.
// Nothing is fetched or opened here.
CombinedResolver build_standard_resolver(std::optional<LocalEnvResolver> local,
                                         std::shared_ptr<const project::RemoteFetcher> client,
                                         std::optional<std::vector<index::IndexLocation>> indexes,
                                         project::RuntimeHandle runtime);

} // namespace bundra::resolve
