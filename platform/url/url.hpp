#pragma once

#include "platform/url/host.hpp"
#include "platform/url/url_parse_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::url {

// A URL parsed by the rules of the WHATWG URL standard: lower-case scheme, default ports left
// out, dot segments resolved, each component percent-encoded with its own set, international
// domain names in their ASCII form.
class Url {
public:
    static std::expected<Url, ParseError> parse(std::string_view input);
    // `input` resolved against `base`, as a link in a document at `base` would be.
    static std::expected<Url, ParseError> parse(std::string_view input, const Url& base);
    std::expected<Url, ParseError> join(std::string_view input) const { return parse(input, *this); }

    // The serialised URL.
    std::string href() const;

    std::string_view scheme() const { return scheme_; }
    bool is_special() const { return special_; }
    std::string_view username() const { return username_; }
    std::string_view password() const { return password_; }
    const std::optional<Host>& host() const { return host_; }
    std::optional<std::string_view> host_str() const;
    std::optional<std::uint16_t> port() const { return port_; }
    std::optional<std::uint16_t> port_or_known_default() const;
    // The serialised path: `/a/b`, or the opaque path of a URL such as `mailto:x@y`.
    std::string path() const;
    bool has_opaque_path() const { return opaque_; }
    const std::vector<std::string>& path_segments() const { return path_; }
    std::optional<std::string_view> query() const;
    std::optional<std::string_view> fragment() const;

    // Replaces the path as the `pathname` setter does: relative to nothing, dot segments
    // resolved, `?` and `#` percent-encoded. No effect on an opaque path.
    void set_path(std::string_view path);
    // Sets the query (without its `?`), percent-encoded; nothing removes it.
    void set_query(std::optional<std::string_view> query);
    // Drops the user name and password.
    void clear_userinfo() {
        username_.clear();
        password_.clear();
    }
    // Drops a last empty segment (`/a/` becomes `/a`, `/` stays). False for an opaque path.
    bool pop_if_empty_segment();
    // Appends one segment with `/`, `%` (and `\` for special schemes) escaped; `.` and `..`
    // are skipped and a path that is just `/` is replaced. False for an opaque path.
    bool push_segment(std::string_view segment);

    friend bool operator==(const Url&, const Url&) = default;

private:
    friend class UrlParser;

    // The length of the serialised URL, give or take a few bytes.
    std::size_t size_hint() const;
    void append_path(std::string& out) const;

    std::string scheme_;
    bool special_ = false;
    std::string username_;
    std::string password_;
    std::optional<Host> host_;
    std::optional<std::uint16_t> port_;
    bool opaque_ = false;
    std::string opaque_path_;
    std::vector<std::string> path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace platform::url
