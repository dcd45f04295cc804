#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

class QualifiedNameError {
public:
    enum class Kind { UnclosedQuote, BadEscape, TrailingBackslash, MissingSeparator, NotPlainName, EmptySegment };

    QualifiedNameError(Kind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    // The character after the backslash (BadEscape) or the segment's text (NotPlainName).
    const std::string& detail() const { return detail_; }
    std::string message() const;

private:
    Kind kind_;
    std::string detail_;
};

// Reads `A::'quoted name'::b` into its segments; the empty text gives no segment.
std::expected<std::vector<std::string>, QualifiedNameError> parse_qualified_name_text(std::string_view text);

} // namespace quarve::common
