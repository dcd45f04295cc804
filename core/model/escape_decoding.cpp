/*
 * Turns percent-escapes into readable UTF-8 in one pass over the text. Each escaped byte goes to a
 * `PendingCharacter`, which writes to the output only when a whole character is there; any
 * unescaped byte discards what is pending and is copied as it stands.
 */
#include "core/model/escape_decoding.hpp"

#include <optional>

namespace bundra::model {
namespace {

std::optional<unsigned char> escaped_byte(std::string_view text, std::size_t pos) {
    // Two characters must follow the `%`: for `%4` at the end, `pos + 2` equals the size, so the
    // text is kept literally.
    if (text[pos] != '%' || pos + 2 >= text.size()) return std::nullopt;
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int high = hex(text[pos + 1]);
    const int low = hex(text[pos + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<unsigned char>(high * 16 + low);
}

// The bytes of one UTF-8 character gathered so far.
class PendingCharacter {
public:
    // Adds an escaped byte, appending the character to `out` once it is complete.
    void add(unsigned char byte, std::string& out) {
        // A byte that cannot continue the sequence discards it and is then tried as a start, so
        // `%C3%41` yields `A`.
        if (!bytes_.empty() && !continues(byte)) bytes_.clear();
        if (bytes_.empty()) {
            start(byte, out);
            return;
        }
        bytes_ += static_cast<char>(byte);
        if (bytes_.size() == expected_) flush(out);
    }

    void drop() { bytes_.clear(); }

private:
    // Bytes 0x80 to 0xC1 and those above 0xF4 can begin no character; they match neither branch
    // and vanish.
    void start(unsigned char byte, std::string& out) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (byte >= 0xC2 && byte <= 0xF4) {
            bytes_ = static_cast<char>(byte);
            expected_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        }
    }

    // The second byte has a narrower range after some leads, which keeps out overlong forms,
    // surrogates and values above U+10FFFF; later bytes need only be 0x80 to 0xBF.
    bool continues(unsigned char byte) const {
        if (bytes_.size() > 1) return byte >= 0x80 && byte <= 0xBF;
        const auto lead = static_cast<unsigned char>(bytes_[0]);
        unsigned char low = 0x80, high = 0xBF;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        return byte >= low && byte <= high;
    }

    void flush(std::string& out) {
        out += bytes_;
        bytes_.clear();
    }

    std::string bytes_;
    std::size_t expected_ = 0;
};

} // namespace

std::string decode_escapes_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    PendingCharacter pending;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const auto byte = escaped_byte(text, pos)) {
            pending.add(*byte, out);
            pos += 3;
            continue;
        }
        pending.drop();
        out += text[pos++];
    }
    return out;
}

} // namespace bundra::model
