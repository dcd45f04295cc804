#pragma once

#include "core/project/runtime.hpp"
#include "core/resolve/git_resolver.hpp"
#include "core/resolve/http_resolver.hpp"
#include "core/resolve/remote_candidates.hpp"
#include "core/resolve/resolvable_usage.hpp"

#include <optional>
#include <string_view>

namespace bundra::resolve {

// The HTTP and the git resolver as one part of the combined resolver, on the operation's
// runtime. The HTTP resolver is always asked first; `http_first` orders only their candidates.
struct RemoteResolver {
    project::RuntimeHandle runtime;
    std::optional<HttpResolver> http{};
    std::optional<GitResolver> git{};
    bool http_first = true;
};

// The candidates of both resolvers, whatever they answered; a resolver that does not resolve the
// usage leaves a Debug record with its reason and no candidates. Neither resolver can fail.
RemoteCandidates remote_resolver_candidates(const RemoteResolver& resolver, const ResolvableUsage& usage);

} // namespace bundra::resolve
