#include "platform/toml/generated_layout.hpp"

#include "platform/text/utf8.hpp"

namespace platform::toml {

namespace {

// Nineteen digits can pass the largest TOML integer; eighteen never do.
constexpr std::size_t kMostPlainDigits = 18;

} // namespace

bool GeneratedLayout::next_is_key(std::string_view key) const {
    return next_is(key) && text_.substr(pos_ + key.size()).starts_with(" = ");
}

bool GeneratedLayout::take(std::string_view literal) {
    if (!next_is(literal)) return false;
    pos_ += literal.size();
    return true;
}

std::optional<std::string_view> GeneratedLayout::plain_string() {
    if (!next_is("\"")) return std::nullopt;
    const std::size_t start = pos_ + 1;
    const std::size_t end = text_.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view content = text_.substr(start, end - start);
    bool ascii = true;
    for (const char c : content) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\') return std::nullopt;
        ascii = ascii && byte < 0x80;
    }
    if (!ascii && !text::is_valid_utf8(content)) return std::nullopt;
    pos_ = end + 1;
    return content;
}

std::optional<std::uint64_t> GeneratedLayout::plain_integer() {
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9')
        ++end;
    const std::size_t digits = end - pos_;
    if (digits == 0 || digits > kMostPlainDigits || (digits > 1 && text_[pos_] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (; pos_ < end; ++pos_)
        value = value * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
    return value;
}

bool GeneratedLayout::string_line(std::string_view key, std::string& out) {
    if (!take(key) || !take(" = ")) return false;
    const auto text = plain_string();
    if (!text || !take("\n")) return false;
    out.assign(*text);
    return true;
}

bool GeneratedLayout::string_list_lines(std::string_view key, std::vector<std::string>& out) {
    if (!take(key) || !take(" = [\n")) return false;
    do {
        if (!take("    ")) return false;
        const auto text = plain_string();
        if (!text || !take(",\n")) return false;
        out.emplace_back(*text);
    } while (!take("]\n"));
    return true;
}

bool GeneratedLayout::optional_string_list_lines(std::string_view key, std::vector<std::string>& out) {
    return !next_is_key(key) || string_list_lines(key, out);
}

} // namespace platform::toml
