#pragma once

#include "core/operations/auth/login_event.hpp"
#include "core/operations/auth/probe_results.hpp"
#include "platform/http/client.hpp"

#include <string>
#include <string_view>

namespace bundra::operations {

// Probes the read surface (HEAD of `index.json`): first without the token, and only when that
// is refused with a client error, once more with it.
void probe_index_surface(const platform::http::Client& probe_client, std::string_view index_json_url,
                         const std::string& token, ProbeResults& results, LoginReporter& reporter);

// Probes the API (GET of `v1/whoami` with the token): 200 accepts, 401 rejects.
void probe_api_surface(const platform::http::Client& probe_client, std::string_view whoami_url,
                       const std::string& token, ProbeResults& results, LoginReporter& reporter);

} // namespace bundra::operations
