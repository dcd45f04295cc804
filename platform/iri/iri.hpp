#pragma once

#include "platform/iri/iri_parse_error.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::iri {

// Byte range [begin, end) of a component within the IRI's text.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
    friend bool operator==(const Span&, const Span&) = default;
};

enum class HostKind { RegName, Ipv4, IpLiteral };

// An absolute IRI (RFC 3987) kept exactly as written, with the byte ranges of its components.
// Relative references are refused: a scheme is required.
class Iri {
public:
    static std::expected<Iri, IriParseError> parse(std::string_view text);
    // Whether `text` parses, with the fault `parse` would give; builds nothing, for a text that
    // is checked where it is read and parsed only where it is used.
    static std::expected<void, IriParseError> check(std::string_view text);

    const std::string& as_str() const { return text_; }
    std::string_view scheme() const { return view({0, scheme_end_}); }
    bool has_authority() const { return authority_.has_value(); }
    std::optional<std::string_view> authority() const { return view(authority_); }
    std::optional<std::string_view> userinfo() const { return view(userinfo_); }
    // The host as written; an IP literal keeps its brackets.
    std::optional<std::string_view> host() const { return view(host_); }
    std::optional<Span> host_span() const { return host_; }
    std::optional<HostKind> host_kind() const;
    std::optional<std::string_view> port() const { return view(port_); }
    std::string_view path() const { return view(path_); }
    std::optional<std::string_view> query() const { return view(query_); }
    std::optional<std::string_view> fragment() const { return view(fragment_); }

    friend bool operator==(const Iri& a, const Iri& b) { return a.text_ == b.text_; }

private:
    friend class IriParser;

    std::string_view view(Span span) const { return std::string_view(text_).substr(span.begin, span.size()); }
    std::optional<std::string_view> view(const std::optional<Span>& span) const {
        if (!span) return std::nullopt;
        return view(*span);
    }

    std::string text_;
    std::size_t scheme_end_ = 0;
    std::optional<Span> authority_;
    std::optional<Span> userinfo_;
    std::optional<Span> host_;
    HostKind host_kind_ = HostKind::RegName;
    std::optional<Span> port_;
    Span path_;
    std::optional<Span> query_;
    std::optional<Span> fragment_;
};

} // namespace platform::iri
