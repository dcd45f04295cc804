#include "platform/text/utf8.hpp"
#include "platform/text/utf8_stream_check.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// The first byte chooses the piece length; the stream check of the rest, fed in such pieces,
// must agree with the check of the whole.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 7;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    platform::text::Utf8StreamCheck check;
    for (std::size_t pos = 0; pos < text.size(); pos += piece)
        check.feed(text.substr(pos, piece));
    if (check.finish() != platform::text::is_valid_utf8(text)) std::abort();
    return 0;
}
