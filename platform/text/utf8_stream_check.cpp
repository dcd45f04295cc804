#include "platform/text/utf8_stream_check.hpp"

#include "platform/text/utf8.hpp"

#include <algorithm>

namespace platform::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces; 0 for a byte that leads no sequence (then the plain check
// refuses it).
std::size_t announced_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Where the sequence begun too late to end within `bytes` starts; `bytes.size()` when none is.
std::size_t open_tail_start(std::string_view bytes) {
    const std::size_t lowest = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t pos = bytes.size(); pos > lowest;) {
        --pos;
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (is_continuation(byte)) continue;
        const std::size_t length = announced_length(byte);
        return length != 0 && pos + length > bytes.size() ? pos : bytes.size();
    }
    return bytes.size();
}

} // namespace

std::string_view Utf8StreamCheck::complete_pending(std::string_view bytes) {
    const std::size_t wanted = announced_length(static_cast<unsigned char>(pending_.front())) - pending_.size();
    const std::size_t taken = std::min(wanted, bytes.size());
    pending_.append(bytes.substr(0, taken));
    if (taken == wanted) {
        valid_ = is_valid_utf8(pending_);
        pending_.clear();
    }
    return bytes.substr(taken);
}

bool Utf8StreamCheck::feed(std::string_view bytes) {
    if (!valid_) return false;
    if (!pending_.empty()) bytes = complete_pending(bytes);
    if (!valid_ || bytes.empty()) return valid_;
    const std::size_t tail = open_tail_start(bytes);
    valid_ = is_valid_utf8(bytes.substr(0, tail));
    if (valid_) pending_.assign(bytes.substr(tail));
    return valid_;
}

} // namespace platform::text
