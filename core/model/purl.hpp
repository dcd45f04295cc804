#pragma once

#include "platform/error/error.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::model {

// The rejection of a text that begins like a `pkg:bundra/` package URL. Every kind keeps the
// whole input in `purl`.
class PurlError final : public platform::Error {
public:
    enum class Kind { WrongShape, InvalidPublisher, InvalidName, NotNormalized };

    static PurlError wrong_shape(std::string purl, std::size_t segments);
    static PurlError invalid_publisher(std::string purl, std::string publisher);
    static PurlError invalid_name(std::string purl, std::string name);
    static PurlError not_normalized(std::string purl, std::string norm_publisher, std::string norm_name);

    Kind kind() const { return kind_; }
    const std::string& purl() const { return purl_; }
    std::size_t segments() const { return segments_; }
    // The publisher or name segment as written (`InvalidPublisher`, `InvalidName`), or both
    // segments after normalisation (`NotNormalized`).
    const std::string& publisher() const { return publisher_; }
    const std::string& name() const { return name_; }
    std::string message() const override;

private:
    PurlError(Kind kind, std::string purl) : kind_(kind), purl_(std::move(purl)) {}

    Kind kind_;
    std::string purl_;
    std::size_t segments_ = 0;
    std::string publisher_;
    std::string name_;
};

// The two segments of a package URL, as views of the parsed text.
struct BundraPurl {
    std::string_view publisher;
    std::string_view name;
    friend bool operator==(const BundraPurl&, const BundraPurl&) = default;
};

// Nothing when the text is not a package URL at all; the segments when it is a canonical one.
std::expected<std::optional<BundraPurl>, PurlError> parse_bundra_purl(std::string_view text);

// ASCII upper-case letters lowered, then every space made `-`; all other bytes stay.
std::string normalize_purl_segment(std::string_view segment);

// Whether a segment satisfies the publisher rule (or the name rule, which admits `.`) as it
// stands, or after normalisation.
bool purl_segment_is_valid(std::string_view segment, bool allow_dot);
bool normalized_segment_is_valid(std::string_view segment, bool allow_dot);

} // namespace bundra::model
