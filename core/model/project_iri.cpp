/*
 * Derives a project's identifier from its publisher and name. It first tries the normalised pair
 * as a `pkg:` identifier and falls back to a `urn:` built from the original texts. The fallback
 * walks each segment character by character and percent-encodes whatever may not stand in it, so
 * it has a result for any input, broken UTF-8 included.
 */
#include "core/model/project_iri.hpp"

#include "core/model/purl.hpp"
#include "platform/iri/iri_chars.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

bool is_kept_ascii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Meant for lead bytes from 0x80 up. A stray continuation byte such as 0x85 also gets 2 and is
// then turned away by the validity check.
std::size_t utf8_sequence_length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

// Writes one escape per byte, so a space becomes `%20` and a two-byte character becomes two
// escapes. The cast yields a value from 0 to 255 whatever the signedness of char.
void append_escaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes)
        out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
}

// Keeps unreserved ASCII and the non-ASCII characters an IRI may hold; escapes every other
// byte, invalid UTF-8 included.
std::string encode_urn_segment(std::string_view segment) {
    std::string out;
    for (std::size_t pos = 0; pos < segment.size();) {
        const auto lead = static_cast<unsigned char>(segment[pos]);
        if (lead < 0x80) {
            if (is_kept_ascii(segment[pos])) {
                out += segment[pos];
            } else {
                append_escaped(out, segment.substr(pos, 1));
            }
            ++pos;
            continue;
        }
        // substr stops at the end of the segment, so a sequence cut off there comes back short and
        // fails the check below.
        const std::string_view sequence = segment.substr(pos, utf8_sequence_length(lead));
        if (!platform::text::is_valid_utf8(sequence)) {
            // Only the lead byte is escaped and scanning resumes right after it, so a good
            // character behind a broken lead survives: the bytes C3 41 become `%C3A`.
            append_escaped(out, segment.substr(pos, 1));
            ++pos;
            continue;
        }
        std::size_t cursor = 0;
        const char32_t c = platform::text::next_code_point(sequence, cursor);
        if (platform::iri::is_ucschar(c)) {
            out += sequence;
        } else {
            append_escaped(out, sequence);
        }
        pos += sequence.size();
    }
    return out;
}

} // namespace

std::string project_iri_from_publisher_name(std::string_view publisher, std::string_view name) {
    const std::string norm_publisher = normalize_purl_segment(publisher);
    const std::string norm_name = normalize_purl_segment(name);
    // Both segments must pass, as the two forms are not mixed. The fallback encodes the original
    // texts, not the normalised ones, so `a/b` and `c d` give `a%2Fb/c%20d`.
    if (purl_segment_is_valid(norm_publisher, false) && purl_segment_is_valid(norm_name, true))
        return fmt::format("pkg:bundra/{}/{}", norm_publisher, norm_name);
    return fmt::format("urn:bundra:{}/{}", encode_urn_segment(publisher), encode_urn_segment(name));
}

} // namespace bundra::model
