#pragma once

#include <expected>
#include <string>
#include <utility>

namespace bundra::cli {

// A parse result with its error replaced by the error's message, for the parse-function
// adapter, which shows that text as the reason of a refusal.
template <class T, class E>
std::expected<T, std::string> message_on_error(std::expected<T, E> result) {
    if (!result) return std::unexpected(result.error().message());
    return std::move(*result);
}

} // namespace bundra::cli
