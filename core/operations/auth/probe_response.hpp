#pragma once

#include "platform/http/client.hpp"

#include <string>
#include <vector>

namespace bundra::operations {

// The Location header of a redirect when it is plain visible ASCII (tabs allowed), else
// "(no Location header)".
std::string location_header_text(const platform::http::Response& response);

// Appends the authentication schemes the response's WWW-Authenticate headers announce, each
// once (ASCII case ignored); authentication parameters are skipped.
void collect_challenge_schemes(const platform::http::Response& response, std::vector<std::string>& schemes);

} // namespace bundra::operations
