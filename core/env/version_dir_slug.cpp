#include "core/env/version_dir_slug.hpp"

#include "core/model/slug_characters.hpp"
#include "platform/text/utf8.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/normalization.hpp"
#include "platform/unicode/properties.hpp"

#include <vector>

namespace bundra::env {
namespace {

namespace unicode = platform::unicode;

constexpr std::size_t max_slug_bytes = 30;

bool is_separator(char32_t c) { return c < 0x80 || c == 0xFFFD || unicode::is_bidi_control(c); }

// The text without the trimmed characters at its start (when asked) and its end.
std::string trim(std::string_view text, bool start) {
    const std::vector<char32_t> points = platform::text::code_points(text);
    std::size_t begin = 0, end = points.size();
    while (start && begin < end && model::is_slug_trimmed(points[begin]))
        ++begin;
    while (end > begin && model::is_slug_trimmed(points[end - 1]))
        --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i)
        platform::text::append_utf8(out, points[i]);
    return out;
}

std::string collapse_separators(std::string_view text) {
    std::string slug;
    slug.reserve(text.size());
    for (const char32_t c : platform::text::code_points(text)) {
        if (model::is_ascii_alnum(c) || !is_separator(c)) {
            platform::text::append_utf8(slug, c);
        } else if (slug.empty() || (slug.back() != '-' && slug.back() != '.')) {
            slug.push_back(c == '.' ? '.' : '-');
        }
    }
    return slug;
}

// The longest prefix of at most `max_slug_bytes` that ends on a character boundary.
void cut_to_limit(std::string& text) {
    if (text.size() <= max_slug_bytes) return;
    std::size_t cut = max_slug_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
}

} // namespace

std::string version_dir_slug(std::string_view version) {
    // Foreign bytes become U+FFFD, which is a separator like any other.
    const std::string text = platform::text::to_utf8_lossy(version);
    std::string slug = collapse_separators(unicode::to_nfc(unicode::fold_case(trim(text, true))));
    cut_to_limit(slug);
    return trim(slug, false);
}

} // namespace bundra::env
