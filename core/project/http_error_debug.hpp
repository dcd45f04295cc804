#pragma once

#include "platform/http/http_error.hpp"

#include <string>

namespace bundra::project {

// "error making an HTTP request:" and, on the following lines, the client's error laid out
// field by field (kind, URL, underlying cause), as the remote kinds show a failed request.
std::string http_request_failure_text(const platform::http::HttpError& error);

} // namespace bundra::project
