#include "platform/iri/plain_ascii_iri.hpp"

#include "platform/iri/iri_chars.hpp"

#include <array>
#include <cstdint>

namespace platform::iri {
namespace {

// The classes an ASCII byte may belong to, one bit each. Past ASCII, none.
enum PlainClass : std::uint8_t {
    kSchemeByte = 1U << 0,   // ALPHA / DIGIT / "+" / "-" / "."
    kHostByte = 1U << 1,     // a registered name's byte: unreserved / sub-delims
    kPathByte = 1U << 2,     // the same and ":" / "@" / "/"
    kQueryByte = 1U << 3,    // the path's and "?"; a fragment's bytes are the same in ASCII
    kDigitByte = 1U << 4,
};

using PlainClassTable = std::array<std::uint8_t, 0x100>;

PlainClassTable plain_class_table() {
    PlainClassTable table{};
    for (char32_t c = 0; c < 0x80; ++c) {
        std::uint8_t bits = 0;
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (alpha || digit || c == '+' || c == '-' || c == '.') bits |= kSchemeByte;
        if (digit) bits |= kDigitByte;
        const bool host = is_iunreserved(c) || is_sub_delim(c);
        if (host) bits |= kHostByte;
        if (host || c == ':' || c == '@' || c == '/') bits |= kPathByte;
        if (host || c == ':' || c == '@' || c == '/' || c == '?') bits |= kQueryByte;
        table[c] = bits;
    }
    return table;
}

class PlainIriScan {
public:
    explicit PlainIriScan(std::string_view text) : text_(text) {}

    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool at_any_of_path_end() const { return pos_ == text_.size() || at('/') || at('?') || at('#'); }
    bool at_end() const { return pos_ == text_.size(); }
    void skip() { ++pos_; }
    // Passes the bytes of `cls`.
    void pass(std::uint8_t cls) {
        static const PlainClassTable table = plain_class_table();
        while (pos_ < text_.size() && (table[static_cast<unsigned char>(text_[pos_])] & cls) != 0)
            ++pos_;
    }
    bool take(std::string_view literal) {
        if (!text_.substr(pos_).starts_with(literal)) return false;
        pos_ += literal.size();
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

bool is_plain_ascii_iri(std::string_view text) {
    if (text.empty() || !is_ascii_letter(text.front())) return false;
    PlainIriScan scan(text);
    scan.pass(kSchemeByte);
    if (!scan.take(":")) return false;
    if (scan.take("//")) {
        // A registered name or IPv4 address, then a port; anything else is left to the parser.
        scan.pass(kHostByte);
        if (scan.at(':')) {
            scan.skip();
            scan.pass(kDigitByte);
        }
        if (!scan.at_any_of_path_end()) return false;
    }
    scan.pass(kPathByte);
    if (scan.at('?')) {
        scan.skip();
        scan.pass(kQueryByte);
    }
    if (scan.at('#')) {
        scan.skip();
        scan.pass(kQueryByte);
    }
    return scan.at_end();
}

} // namespace platform::iri
