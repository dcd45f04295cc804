#pragma once

#include <string>
#include <string_view>

namespace bundra::auth {

// The text shown for an unsuccessful answer of the index API: the `error` of an ErrorResponse
// body, else the trimmed body, else "no error details provided".
std::string error_message_from_response_body(std::string_view body);

} // namespace bundra::auth
