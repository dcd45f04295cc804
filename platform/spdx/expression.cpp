#include "platform/spdx/expression.hpp"

#include "platform/spdx/expression_parser.hpp"

#include <unordered_set>

namespace platform::spdx {
namespace {

// Document "d", prefix "LicenseRef-" and name "x" give "DocumentRef-d:LicenseRef-x".
std::string reference_text(const Reference& ref, std::string_view prefix) {
    std::string text = ref.document ? "DocumentRef-" + *ref.document + ":" : std::string();
    return text + std::string(prefix) + ref.name;
}

} // namespace

// Without an `id`, `reference` is dereferenced unchecked, so an item must have one of the two set.
std::string LicenseItem::name() const { return id ? *id : reference_text(*reference, "LicenseRef-"); }

std::string ExceptionItem::name() const { return id ? *id : reference_text(*reference, "AdditionRef-"); }

std::expected<Expression, SpdxError> Expression::parse(std::string_view text) { return ExpressionParser(text).parse(); }

std::vector<std::string> Expression::license_names() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    const auto add = [&](std::string name) {
        // insert() takes a copy, which leaves `name` intact for the move into the list.
        if (seen.insert(name).second) names.push_back(std::move(name));
    };
    for (const LicenseRequirement& requirement : requirements_) {
        add(requirement.license.name());
        if (requirement.exception) add(requirement.exception->name());
    }
    return names;
}

} // namespace platform::spdx
