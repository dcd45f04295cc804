#pragma once

#include "platform/spdx/spdx_error.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::spdx {

// A user-defined reference: `[DocumentRef-{document}:]LicenseRef-{name}` for a licence,
// `[DocumentRef-{document}:]AdditionRef-{name}` for an exception.
struct Reference {
    std::optional<std::string> document;
    std::string name;

    friend bool operator==(const Reference&, const Reference&) = default;
};

// A licence of the SPDX list (its identifier as the list writes it, `+` for "or later") or a
// `LicenseRef-` reference.
struct LicenseItem {
    std::optional<std::string> id;
    bool or_later = false;
    std::optional<Reference> reference;

    // The identifier without `+`, or the reference in its SPDX text form.
    std::string name() const;
    friend bool operator==(const LicenseItem&, const LicenseItem&) = default;
};

// An exception of the SPDX list or an `AdditionRef-` reference.
struct ExceptionItem {
    std::optional<std::string> id;
    std::optional<Reference> reference;

    std::string name() const;
    friend bool operator==(const ExceptionItem&, const ExceptionItem&) = default;
};

// One licence, with the exception that `WITH` attaches to it.
struct LicenseRequirement {
    LicenseItem license;
    std::optional<ExceptionItem> exception;

    friend bool operator==(const LicenseRequirement&, const LicenseRequirement&) = default;
};

// A node of the expression in postfix order: a requirement (by its index) or an operator
// applied to the two operands before it.
struct ExpressionNode {
    enum class Kind { Requirement, And, Or };
    Kind kind;
    std::size_t requirement = 0;

    friend bool operator==(const ExpressionNode&, const ExpressionNode&) = default;
};

// A licence expression parsed strictly: operators in upper case, `WITH` binding tighter than
// `AND`, `AND` tighter than `OR`; identifiers from the SPDX lists (matched ignoring case, as
// SPDX asks), deprecated ones refused.
class Expression {
public:
    static std::expected<Expression, SpdxError> parse(std::string_view text);

    // The requirements in the order they appear in the text.
    const std::vector<LicenseRequirement>& requirements() const { return requirements_; }
    const std::vector<ExpressionNode>& postfix() const { return postfix_; }

    // Each licence, then its exception, by name, in text order, each name once at its first
    // place: the names of the licence files a project must carry.
    std::vector<std::string> license_names() const;

private:
    friend class ExpressionParser;
    std::vector<LicenseRequirement> requirements_;
    std::vector<ExpressionNode> postfix_;
};

} // namespace platform::spdx
