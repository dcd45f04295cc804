#pragma once

#include "platform/http/client.hpp"
#include "platform/http/http_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// The `charset` parameter of a Content-Type value, unquoted; absent when there is none.
std::optional<std::string> content_type_charset(std::string_view content_type);

// A body as UTF-8 text. A byte-order mark at the start chooses its own encoding and is dropped;
// otherwise the charset the content type names decides, and UTF-8 stands for a missing charset
// or one that is not known here. Malformed sequences become U+FFFD. Uses ICU, which the client
// loads before its first request.
std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

// The whole body of `response`, received now if it is still unread (bounded as any body held
// in memory), decoded by its `Content-Type` as above.
std::expected<std::string, HttpError> read_body_text(Response& response);

} // namespace platform::http
