#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// Unicode normalisation form NFC.
std::string to_nfc(std::string_view utf8);

} // namespace platform::unicode
