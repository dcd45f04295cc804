/*
 * Derives from an index location the key a credential is stored under and the URL globs it applies
 * to. `credential_key_for_index_url` parses the text and yields the key with a URL prefix; once
 * discovery has run, `credential_pattern_for_index` joins that prefix with the discovered roots,
 * drops those already covered and turns the rest into globs.
 */
#include "core/operations/auth/index_credential_key.hpp"

#include "platform/error/internal_error.hpp"

namespace bundra::operations {
namespace {

using platform::url::Url;

std::string without_query(Url url) {
    url.set_query(std::nullopt);
    return url.href();
}

// The API root without its query, cut just after its last `/` as a template prefix is: `**` may
// only follow a `/`, so `…/v2` would give a pattern that never compiles.
std::string api_root_prefix(const Url& api_root) {
    std::string prefix = without_query(api_root);
    if (!prefix.ends_with('/')) prefix.erase(prefix.rfind('/') + 1);
    return prefix;
}

// Keeps the list free of entries that another entry already covers.
void insert_covering_prefix(std::vector<std::string>& prefixes, std::string prefix) {
    for (const std::string& kept : prefixes) {
        if (prefix.starts_with(kept)) return;
    }
    std::erase_if(prefixes, [&](const std::string& kept) { return kept.starts_with(prefix); });
    prefixes.push_back(std::move(prefix));
}

// Glob metacharacters become one-character classes, so the prefix matches only itself.
std::string glob_for_prefix(std::string_view prefix) {
    std::string pattern;
    for (const char c : prefix) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern + "**";
}

} // namespace

std::expected<IndexCredentialKey, auth::AuthError> credential_key_for_index_url(std::string_view text) {
    auto location = index::parse_index_location(text);
    if (!location) {
        // An unsupported scheme is told apart so that the error can name the text the user gave;
        // other faults pass on the parser's own message.
        if (location.error().kind() == index::IndexLocationError::Kind::UnsupportedScheme)
            return std::unexpected(auth::AuthError(auth::AuthError::NotHttpIndex{std::string(text)}));
        return std::unexpected(auth::AuthError(auth::AuthError::InvalidIndexUrl{location.error().message()}));
    }
    std::string prefix = credential_url_prefix(*location);
    std::string key = location->text();
    // The prefix and key are taken before the location is moved into the result.
    return IndexCredentialKey{std::move(key), std::move(prefix), std::move(*location)};
}

std::string credential_url_prefix(const index::IndexLocation& location) {
    if (const Url* url = location.plain_url()) return without_query(*url);
    const std::string& prefix = location.template_parts()->prefix;
    const std::size_t slash = prefix.rfind('/');
    if (slash == std::string::npos)
        throw platform::InternalError("BUG: a normalized template prefix has an explicit path `/`");
    auto cut = Url::parse(std::string_view(prefix).substr(0, slash + 1));
    if (!cut) throw platform::InternalError("BUG: a normalized template prefix cut at a `/` parses as a URL");
    return cut->href();
}

std::vector<std::string> credential_pattern_for_index(std::string_view url_prefix,
                                                      const std::optional<index::ResolvedIndexEndpoints>& endpoints) {
    // The list starts with the user's own prefix, and an entry is removed only when a shorter one
    // replaces it, so the result is never empty. Without endpoints this prefix is the only source.
    std::vector<std::string> prefixes{std::string(url_prefix)};
    if (endpoints) {
        insert_covering_prefix(prefixes, credential_url_prefix(endpoints->index_root));
        if (endpoints->api_root) insert_covering_prefix(prefixes, api_root_prefix(*endpoints->api_root));
    }
    std::vector<std::string> patterns;
    for (const std::string& prefix : prefixes)
        patterns.push_back(glob_for_prefix(prefix));
    return patterns;
}

} // namespace bundra::operations
