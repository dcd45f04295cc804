#pragma once

#include "platform/error/error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::model {

// The parsed IRI held by checked records; it keeps its text exactly as written.
class CheckedIri {
public:
    CheckedIri() = default;
    explicit CheckedIri(std::string text) : text_(std::move(text)) {}
    const std::string& as_str() const { return text_; }
    friend bool operator==(const CheckedIri&, const CheckedIri&) = default;

private:
    std::string text_;
};

// An RFC 3987 IRI with a scheme; the parser's error is shared so that validation errors need
// not know the parser's type.
std::expected<CheckedIri, platform::ErrorPtr> parse_checked_iri(std::string_view text);

} // namespace bundra::model
