#pragma once

#include <string>
#include <string_view>

namespace bundra::model {

// Decodes percent-escapes for display: escaped bytes are gathered until they form one valid
// UTF-8 character; a sequence that cannot become one is dropped (the byte that broke it starts
// anew), and so is a sequence cut short by unescaped text or the end. Unescaped text stays.
std::string decode_escapes_to_utf8(std::string_view text);

} // namespace bundra::model
