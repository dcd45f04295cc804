/*
 * Builds what one Python call needs for its lookups: an HTTP client, a runtime, the index
 * locations and the authentication policy, joined into a `CallResolver`. The first step that fails
 * returns its Python error and ends the setup.
 */
#include "bindings/resolver_setup.hpp"

#include "bindings/call_resources.hpp"
#include "bindings/registered_errors.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/project/auth_fetcher.hpp"
#include "core/resolve/standard_resolver.hpp"

namespace bundra::py {
namespace {

pyapi::PyResult<std::optional<std::vector<index::IndexLocation>>>
index_locations_of(const std::optional<ResolutionSpec>& resolution) {
    // No resolution options and `no_index` both give nullopt, which is a success without
    // locations; a failure travels in the `PyResult` instead.
    if (!resolution || resolution->options.no_index) return std::nullopt;
    auto config = call_config(resolution->use_config, ".");
    if (!config) return std::unexpected(std::move(config.error()));
    auto locations = operations::command_index_locations(resolution->options, *config);
    if (!locations)
        return std::unexpected(builtin_error_with_lock(PyExc_ValueError, platform::format_error_chain(*locations.error())));
    return std::move(*locations);
}

} // namespace

pyapi::PyResult<CallResolver> resolver_setup(const std::optional<ResolutionSpec>& resolution,
                                             const auth::AuthSpec& spec) {
    auto client = new_http_client_for_python();
    if (!client) return std::unexpected(std::move(client.error()));
    project::RuntimeHandle runtime = project::make_runtime();
    auto indexes = index_locations_of(resolution);
    if (!indexes) return std::unexpected(std::move(indexes.error()));
    auto policy = build_auth_policy_from_python(spec);
    if (!policy) return std::unexpected(std::move(policy.error()));
    // The policy is passed without a move, because the result below takes it over. The runtime
    // likewise goes to both the resolver and the result.
    auto fetcher = std::make_shared<project::AuthFetcher>(*policy, std::move(*client));
    return CallResolver{resolve::build_standard_resolver(std::nullopt, std::move(fetcher), std::move(*indexes), runtime),
                        runtime, std::move(*policy)};
}

} // namespace bundra::py
