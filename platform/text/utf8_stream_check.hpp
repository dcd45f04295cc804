#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// Checks that bytes fed piece by piece are UTF-8, a sequence possibly split between pieces, so
// a text of any length is checked with only its pieces in memory.
class Utf8StreamCheck {
public:
    // False once the bytes fed so far cannot be the start of valid UTF-8.
    bool feed(std::string_view bytes);
    // Whether everything fed is valid UTF-8, with no sequence left open at the end.
    bool finish() const { return valid_ && pending_.empty(); }

private:
    std::string_view complete_pending(std::string_view bytes);

    std::string pending_; // the bytes of a sequence begun at the end of a piece (at most 3)
    bool valid_ = true;
};

} // namespace platform::text
