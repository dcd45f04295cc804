/*
 * Turns response headers into text for login events and errors: the target of a redirect and the
 * schemes of an authentication challenge. A challenge is cut at unquoted commas, each piece is
 * reduced to its first word, and words that cannot be a scheme name or are already known are
 * dropped.
 */
#include "core/operations/auth/probe_response.hpp"

#include "core/auth/ascii_text.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace bundra::operations {
namespace {

bool is_visible_ascii_or_tab(std::string_view value) {
    return std::ranges::all_of(value, [](unsigned char c) { return c == '\t' || (c >= 32 && c <= 126); });
}

bool is_token_char(unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Splits at commas outside double quotes; a quote toggles, there is no escape.
std::vector<std::string_view> split_outside_quotes(std::string_view value) {
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"') quoted = !quoted;
        if (value[i] == ',' && !quoted) {
            pieces.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece has no comma after it. An empty value still gives one empty piece, which
    // yields no scheme.
    pieces.push_back(value.substr(start));
    return pieces;
}

std::string_view scheme_candidate(std::string_view piece) {
    const std::size_t begin = piece.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    piece.remove_prefix(begin);
    // Without a blank the count is npos and substr keeps the whole rest, as for a bare
    // `Negotiate`.
    return piece.substr(0, piece.find_first_of(" \t"));
}

// Neither `=` nor a double quote is a token character, which is how parameters drop out: `Bearer
// realm="a,b", error="x"` gives the candidates `Bearer` and `error="x"`, and only the first is
// kept.
void add_scheme(std::string_view candidate, std::vector<std::string>& schemes) {
    if (candidate.empty() || !std::ranges::all_of(candidate, [](unsigned char c) { return is_token_char(c); })) return;
    const bool known = std::ranges::any_of(
        schemes, [&](const std::string& scheme) { return auth::equals_ignoring_ascii_case(scheme, candidate); });
    if (!known) schemes.emplace_back(candidate);
}

} // namespace

std::string location_header_text(const platform::http::Response& response) {
    const auto location = response.headers.get("Location");
    if (!location || !is_visible_ascii_or_tab(*location)) return "(no Location header)";
    return *location;
}

void collect_challenge_schemes(const platform::http::Response& response, std::vector<std::string>& schemes) {
    for (const platform::http::Header& header : response.headers.items()) {
        if (!auth::equals_ignoring_ascii_case(header.name, "WWW-Authenticate") || !is_visible_ascii_or_tab(header.value))
            continue;
        for (const std::string_view piece : split_outside_quotes(header.value))
            add_scheme(scheme_candidate(piece), schemes);
    }
}

} // namespace bundra::operations
