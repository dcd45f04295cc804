#pragma once

#include <string_view>

namespace platform::http::log_targets {

// The trust store's records: the files named for it that it passed over.
inline constexpr std::string_view trust_store = "platform::http::trust_store";

} // namespace platform::http::log_targets
