/*
 * Holds the parsed components of a URL, writes them back as text and edits the path and query.
 * Parsing and set_path go through UrlParser, while the other setters encode their input here.
 * Components are stored already percent-encoded, so href just joins them with their separators.
 * The path is either one opaque string or a list of segments, as `opaque_` tells.
 */
#include "platform/url/url.hpp"

#include "platform/url/percent_encoding.hpp"
#include "platform/url/scheme.hpp"
#include "platform/url/url_parser.hpp"

#include <charconv>

namespace platform::url {

std::expected<Url, ParseError> Url::parse(std::string_view input) { return UrlParser::parse(input, nullptr); }

std::expected<Url, ParseError> Url::parse(std::string_view input, const Url& base) {
    return UrlParser::parse(input, &base);
}

std::string Url::href() const {
    std::string out;
    out.reserve(size_hint());
    out += scheme_;
    out += ':';
    if (host_) {
        out += "//";
        // A password without a user name is still written, as `:secret@`.
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) {
                out += ':';
                out += password_;
            }
            out += '@';
        }
        out += host_->text;
        if (port_) {
            // A colon and at most five digits, since the port has 16 bits.
            char digits[8] = {':'};
            out.append(digits, std::to_chars(digits + 1, digits + sizeof digits, *port_).ptr);
        }
    } else if (!opaque_ && path_.size() > 1 && path_.front().empty()) {
        // With segments `` and `x` and no host, scheme `s` gives `s:/.//x`; reading that back
        // drops the dot and restores both segments.
        out += "/."; // keeps `//` at the start of the path from reading as an authority
    }
    append_path(out);
    if (query_) {
        out += '?';
        out += *query_;
    }
    if (fragment_) {
        out += '#';
        out += *fragment_;
    }
    return out;
}

std::size_t Url::size_hint() const {
    // The 16 covers the separators and the port.
    std::size_t size = scheme_.size() + username_.size() + password_.size() + opaque_path_.size() + 16;
    if (host_) size += host_->text.size();
    for (const std::string& segment : path_)
        size += segment.size() + 1;
    if (query_) size += query_->size() + 1;
    if (fragment_) size += fragment_->size() + 1;
    return size;
}

std::optional<std::string_view> Url::host_str() const {
    if (!host_) return std::nullopt;
    return std::string_view(host_->text);
}

std::optional<std::uint16_t> Url::port_or_known_default() const { return port_ ? port_ : default_port(scheme_); }

std::string Url::path() const {
    std::string out;
    append_path(out);
    return out;
}

void Url::append_path(std::string& out) const {
    if (opaque_) {
        out += opaque_path_;
        return;
    }
    for (const std::string& segment : path_) {
        out += '/';
        out += segment;
    }
}

std::optional<std::string_view> Url::query() const {
    if (!query_) return std::nullopt;
    return std::string_view(*query_);
}

std::optional<std::string_view> Url::fragment() const {
    if (!fragment_) return std::nullopt;
    return std::string_view(*fragment_);
}

void Url::set_path(std::string_view path) {
    if (!opaque_) UrlParser::replace_path(*this, path);
}

void Url::set_query(std::optional<std::string_view> query) {
    if (!query) {
        query_.reset();
        return;
    }
    std::string cleaned;
    for (const char c : *query)
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    // `#` is in both sets, so it cannot start a fragment; `%` is in neither, so existing escapes
    // stay.
    query_ = percent_encode(cleaned, special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
}

bool Url::pop_if_empty_segment() {
    if (opaque_) return false;
    if (path_.size() > 1 && path_.back().empty()) path_.pop_back();
    return true;
}

bool Url::push_segment(std::string_view segment) {
    if (opaque_) return false;
    // Stored as they are, these would be resolved away when the text of the URL is parsed again.
    if (segment == "." || segment == "..") return true;
    std::string encoded = percent_encode(segment, special_ ? EncodeSet::SpecialPathSegment : EncodeSet::PathSegment);
    // The path `/` is a list of one empty segment; appending to it would give `//a` instead of
    // `/a`.
    if (path_.size() == 1 && path_.front().empty()) {
        path_.front() = std::move(encoded);
    } else {
        path_.push_back(std::move(encoded));
    }
    return true;
}

} // namespace platform::url
