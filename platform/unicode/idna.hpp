#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::unicode {

// The UTS #46 to-ASCII conversion with the settings of the WHATWG URL standard: mapping,
// non-transitional processing, Bidi and ContextJ checks; no hyphen checks, no STD3 rules and no
// DNS length limits. Nothing when UTS #46 refuses the domain or the result is empty.
std::optional<std::string> domain_to_ascii(std::string_view domain);

} // namespace platform::unicode
