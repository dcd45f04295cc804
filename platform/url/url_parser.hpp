#pragma once

#include "platform/url/url.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace platform::url {

// The basic URL parser of the URL standard, written as one function per group of states.
// Works on bytes: every decision is made on ASCII characters, and non-ASCII bytes are always
// percent-encoded (or handed to IDNA within hosts), so code points need not be decoded.
class UrlParser {
public:
    static std::expected<Url, ParseError> parse(std::string_view input, const Url* base);
    // The path setter: parses `path` from the path start state into `url`.
    static void replace_path(Url& url, std::string_view path);

private:
    using Step = std::expected<void, ParseErrorKind>;

    UrlParser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

    bool at_end() const { return pos_ >= in_.size(); }
    bool at(char c) const { return !at_end() && in_[pos_] == c; }
    bool at_separator() const { return at('/') || (url_.special_ && at('\\')); }
    bool at_slash_or_backslash() const { return at('/') || at('\\'); }
    std::string_view rest() const { return std::string_view(in_).substr(pos_); }

    Step run();
    bool take_scheme();
    Step after_scheme();
    Step without_scheme();
    Step relative();
    Step relative_slash();
    Step authority_after_slashes();
    Step authority();
    Step host_and_port(std::string_view text);
    Step port(std::string_view digits);
    Step file();
    Step file_slash();
    Step file_host();
    void path_start(bool state_override = false);
    void path(bool state_override = false);
    std::size_t segment_end(bool state_override) const;
    void end_segment(std::string& buffer, bool at_separator);
    void opaque_path();
    void query_and_fragment();
    void shorten_path();
    void copy_authority_from_base();
    // Takes the base's path and query. True when the input ends here or goes on with its own
    // query or fragment (then parsed); false when a relative path follows.
    bool continue_from_base_path();

    std::string in_;
    std::size_t pos_ = 0;
    const Url* base_;
    Url url_;
};

} // namespace platform::url
