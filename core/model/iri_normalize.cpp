/*
 * Derives a readable directory name from a project IRI. A canonical package URL gives its
 * publisher and name directly. Any other IRI is decoded to host, path and query, trimmed at both
 * ends, rewritten by `SlugWriter`, then case-folded, normalized to NFC, cut to the byte limit and
 * trimmed at the end again. The order matters, because folding and normalizing can change the
 * length and cutting can expose a separator.
 */
#include "core/model/iri_normalize.hpp"

#include "core/model/escape_decoding.hpp"
#include "core/model/purl.hpp"
#include "core/model/slug_characters.hpp"
#include "platform/text/utf8.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/normalization.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/punycode.hpp"

#include <span>
#include <vector>

namespace bundra::model {
namespace {

namespace unicode = platform::unicode;

constexpr std::size_t max_readable_bytes = 120;

bool is_marker(char32_t c) { return c == 0xFFFD || unicode::is_bidi_control(c); }

std::string decoded_host(std::string_view host) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // `min` turns "no more dots" into the host's end, so the last label takes the same path as
        // the others.
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        std::optional<std::string> decoded;
        // A label that fails to decode is kept in its `xn--` form.
        if (label.size() >= 4 && label.starts_with("xn--")) decoded = unicode::punycode_decode(label.substr(4));
        out += decoded ? *decoded : std::string(label);
        if (dot == host.size()) return out;
        out += '.';
        start = dot + 1;
    }
}

std::string_view path_without_bundra_urn_prefix(const platform::iri::Iri& iri) {
    const std::string_view path = iri.path();
    // 7 is the length of `bundra:`.
    if (iri.scheme() == "urn" && path.starts_with("bundra:")) return path.substr(7);
    return path;
}

bool ends_with_kpar(std::string_view text) {
    // The length check keeps the `substr` below from starting before the text. ASCII case is
    // ignored, so `.KPAR` matches too.
    if (text.size() <= 4) return false;
    const std::string_view tail = text.substr(text.size() - 5);
    const std::string_view kpar = ".kpar";
    for (std::size_t i = 0; i < 5; ++i) {
        const char c = (tail[i] >= 'A' && tail[i] <= 'Z') ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != kpar[i]) return false;
    }
    return true;
}

// The decoded host, path and query that the readable form is made of.
std::string readable_source(const platform::iri::Iri& iri) {
    std::string text;
    if (iri.host() && !iri.host()->empty()) {
        text += decoded_host(*iri.host());
        text += '-';
    }
    text += decode_escapes_to_utf8(path_without_bundra_urn_prefix(iri));
    // The extension goes before the query is added: path `lib.kpar` with query `x` becomes
    // `lib-x`.
    if (ends_with_kpar(text)) text.resize(text.size() - 5);
    if (iri.query()) {
        text += '-';
        text += decode_escapes_to_utf8(*iri.query());
    }
    return text;
}

// The characters of `text` without the trimmed ones at either end.
std::span<const char32_t> trimmed(const std::vector<char32_t>& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_slug_trimmed(text[begin]))
        ++begin;
    while (end > begin && is_slug_trimmed(text[end - 1]))
        --end;
    return std::span<const char32_t>(text).subspan(begin, end - begin);
}

// Rewrites separators: runs of ASCII punctuation and white space collapse into one `-` or `_`,
// `/` and `:` become `.`, and U+FFFD or Bidi controls become `-` unless one already stands.
class SlugWriter {
public:
    explicit SlugWriter(std::span<const char32_t> input) : in_(input) { slug_.reserve(input.size()); }

    std::string write() {
        while (pos_ < in_.size())
            step(in_[pos_++]);
        std::string out;
        for (const char32_t c : slug_)
            platform::text::append_utf8(out, c);
        return out;
    }

private:
    // White space, `/` and `:` are tested before general punctuation, which would otherwise turn
    // `/` into `-`. `a/b` gives `a.b`, but in `a-/b` the `-` swallows the slash that follows and
    // gives `a-b`.
    void step(char32_t c) {
        if (unicode::is_white_space(c)) {
            // Punctuation on both sides is absorbed, so `a - b` becomes `a_b`.
            drop_trailing_punctuation();
            skip_punctuation();
            slug_.push_back('_');
        } else if (c == '/' || c == ':') {
            slug_.push_back('.');
        } else if (is_ascii_non_alnum(c)) {
            const bool removed = drop_trailing_punctuation();
            const bool skipped = skip_punctuation();
            // A lone `-`, `.` or `_` survives; a run or any other sign becomes `-`. So `a.b`
            // stays, while `a..b` and `a+b` both give `a-b`.
            const bool kept = !removed && !skipped && (c == '-' || c == '.' || c == '_');
            slug_.push_back(kept ? c : U'-');
        } else if (is_marker(c)) {
            // After `-` or `.` the whole run of markers is dropped. Otherwise the first one writes
            // `-`, and the next call then finds that dash and skips the rest.
            if (!slug_.empty() && (slug_.back() == '-' || slug_.back() == '.')) {
                while (pos_ < in_.size() && is_marker(in_[pos_]))
                    ++pos_;
            } else {
                slug_.push_back('-');
            }
        } else {
            slug_.push_back(c);
        }
    }

    bool drop_trailing_punctuation() {
        const std::size_t before = slug_.size();
        while (!slug_.empty() && is_ascii_non_alnum(slug_.back()))
            slug_.pop_back();
        return slug_.size() != before;
    }

    bool skip_punctuation() {
        const std::size_t before = pos_;
        while (pos_ < in_.size() && is_ascii_non_alnum(in_[pos_]))
            ++pos_;
        return pos_ != before;
    }

    std::span<const char32_t> in_;
    std::size_t pos_ = 0;
    std::vector<char32_t> slug_;
};

std::string cut_to_limit(std::string text) {
    if (text.size() <= max_readable_bytes) return text;
    std::size_t cut = max_readable_bytes;
    // `text[cut]` is the first byte to go. If it continues a character, the cut moves back to that
    // character's start: a three-byte character beginning at byte 119 is removed whole, leaving
    // 119 bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

std::string without_trailing_trimmed(const std::string& text) {
    std::vector<char32_t> points = platform::text::code_points(text);
    while (!points.empty() && is_slug_trimmed(points.back()))
        points.pop_back();
    std::string out;
    for (const char32_t c : points)
        platform::text::append_utf8(out, c);
    return out;
}

} // namespace

std::string normalize_iri(const platform::iri::Iri& iri) {
    if (const auto purl = parse_bundra_purl(iri.as_str()); purl && *purl)
        return std::string((*purl)->publisher) + "-" + std::string((*purl)->name);
    // `trimmed` returns a view into this vector, so it must stay alive until `write` has finished.
    const std::vector<char32_t> source = platform::text::code_points(readable_source(iri));
    const std::string slug = SlugWriter(trimmed(source)).write();
    std::string result = without_trailing_trimmed(cut_to_limit(unicode::to_nfc(unicode::fold_case(slug))));
    return result.empty() ? "project" : result;
}

} // namespace bundra::model
