/*
 * Makes the HTTP client and the configuration for one Python call, turning build and load failures
 * into Python errors returned as values.
 */
#include "bindings/call_resources.hpp"

#include "bindings/registered_errors.hpp"
#include "core/config/config_loading.hpp"
#include "core/resolve/http_client_build_error.hpp"

namespace bundra::py {

pyapi::PyResult<platform::http::Client> new_http_client_for_python() {
    auto client = platform::http::Client::build(platform::http::ClientSettings{"bundra/0.2.1", true, 10, std::nullopt});
    if (!client) {
        // Wrapped first so that the chain text is formatted from the build error, not from the
        // client's own error.
        resolve::HttpClientBuildError error(std::move(client.error()));
        return std::unexpected(builtin_error_with_lock(PyExc_RuntimeError, platform::format_error_chain(error)));
    }
    return std::move(*client);
}

pyapi::PyResult<config::Config> call_config(bool use_config, std::string_view dir) {
    // Returns before `dir` is looked at.
    if (!use_config) return config::Config{};
    auto loaded = config::load_config(dir);
    if (!loaded) return std::unexpected(raise_project_error_with_lock(platform::format_error_chain(loaded.error())));
    return std::move(*loaded);
}

} // namespace bundra::py
