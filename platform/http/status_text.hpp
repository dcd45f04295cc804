#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// The standard reason phrase of a status code, if it has one.
std::optional<std::string_view> reason_phrase(int status);

// "404 Not Found"; "599 <unknown status code>" for a code without a standard phrase.
std::string status_text(int status);

} // namespace platform::http
