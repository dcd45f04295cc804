#pragma once

#include "platform/error/error.hpp"
#include "platform/url/url_parse_error.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace bundra::index {

// Why a text is not an index location. `url` is always the input with its user information
// redacted, never the raw text.
class IndexLocationError final : public platform::Error {
public:
    // The order is the variant order.
    enum class Kind {
        InvalidUrl,
        RelativeUrl,
        PreEncodedPlaceholder,
        UnknownPlaceholder,
        StrayBrace,
        PlaceholderCount,
        InvalidTemplate,
        RelativeTemplate,
        UnsupportedScheme,
        Userinfo,
        Fragment,
    };

    // Variants that hold nothing but the URL.
    IndexLocationError(Kind kind, std::string url) : kind_(kind), url_(std::move(url)) {}
    // InvalidUrl and InvalidTemplate: the URL parser's error is the cause.
    static IndexLocationError with_parse_error(Kind kind, std::string url, platform::url::ParseError source);
    static IndexLocationError unknown_placeholder(std::string url, std::string placeholder, std::string hint);
    static IndexLocationError placeholder_count(std::string url, std::size_t count);
    static IndexLocationError unsupported_scheme(std::string url, std::string scheme);

    Kind kind() const { return kind_; }
    const std::string& url() const { return url_; }
    // The scheme of UnsupportedScheme, the placeholder of UnknownPlaceholder.
    const std::string& detail() const { return detail_; }
    std::size_t count() const { return count_; }

    std::string message() const override;
    const platform::Error* source() const override { return source_ ? &*source_ : nullptr; }

private:
    Kind kind_;
    std::string url_;
    std::string detail_;
    std::string hint_;
    std::size_t count_ = 0;
    std::optional<platform::url::ParseError> source_;
};

} // namespace bundra::index
