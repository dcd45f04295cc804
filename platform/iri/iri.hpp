#pragma once

#include "platform/iri/iri_parse_error.hpp"

#include <cstddef>
#include <cstdint>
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

enum class HostKind : std::uint8_t { RegName, Ipv4, IpLiteral };

// An absolute IRI (RFC 3987) kept exactly as written, with the byte ranges of its components.
// Relative references are refused: a scheme is required.
class Iri {
public:
    // The longest text a parse accepts: its offsets are kept in 32 bits.
    static constexpr std::size_t kMostBytes = UINT32_MAX - 1;

    static std::expected<Iri, IriParseError> parse(std::string_view text);
    // Whether `text` parses, with the fault `parse` would give; builds nothing, for a text that
    // is checked where it is read and parsed only where it is used.
    static std::expected<void, IriParseError> check(std::string_view text);

    const std::string& as_str() const { return text_; }
    std::string_view scheme() const { return std::string_view(text_).substr(0, scheme_end_); }
    bool has_authority() const { return authority_.present(); }
    std::optional<std::string_view> authority() const { return view(authority_); }
    std::optional<std::string_view> userinfo() const { return view(userinfo_); }
    // The host as written; an IP literal keeps its brackets.
    std::optional<std::string_view> host() const { return view(host_); }
    std::optional<Span> host_span() const;
    std::optional<HostKind> host_kind() const;
    std::optional<std::string_view> port() const { return view(port_); }
    std::string_view path() const { return view(path_).value_or(std::string_view()); }
    std::optional<std::string_view> query() const { return view(query_); }
    std::optional<std::string_view> fragment() const { return view(fragment_); }

    friend bool operator==(const Iri& a, const Iri& b) { return a.text_ == b.text_; }

private:
    friend class IriParser;

    // A component's byte range, or its absence, in eight bytes: IRIs are copied and held in great
    // numbers (every usage of every candidate a lock weighs holds one), and a parse refuses texts
    // whose offsets would not fit.
    class Range {
    public:
        Range() = default;
        Range(Span span) : begin_(static_cast<std::uint32_t>(span.begin)), end_(static_cast<std::uint32_t>(span.end)) {}
        bool present() const { return begin_ != kAbsent; }
        Span span() const { return {begin_, end_}; }

    private:
        static constexpr std::uint32_t kAbsent = UINT32_MAX;
        std::uint32_t begin_ = kAbsent;
        std::uint32_t end_ = 0;
    };

    std::optional<std::string_view> view(Range range) const {
        if (!range.present()) return std::nullopt;
        const Span span = range.span();
        return std::string_view(text_).substr(span.begin, span.size());
    }

    std::string text_;
    std::uint32_t scheme_end_ = 0;
    HostKind host_kind_ = HostKind::RegName;
    Range authority_;
    Range userinfo_;
    Range host_;
    Range port_;
    Range path_;
    Range query_;
    Range fragment_;
};

} // namespace platform::iri
