#pragma once

#include "platform/json/json_error.hpp"

#include <string>
#include <string_view>

namespace bundra::operations {

// The `error` text of an ErrorResponse body (`{"error": "…"}`), or the JSON reader's fault.
platform::json::Result<std::string> parse_error_response(std::string_view body);

// The text shown for an unsuccessful answer of the index API: the `error` of an ErrorResponse
// body, else the trimmed body, else "no error details provided".
std::string error_message_from_response_body(std::string_view body);

} // namespace bundra::operations
