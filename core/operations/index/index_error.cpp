/*
 * Joins the inner error's whole chain into one text and appends any suggestion.
 */
#include "core/operations/index/index_error.hpp"

namespace bundra::operations {

std::string IndexError::message() const {
    std::string text = platform::format_error_chain(*inner_);
    if (suggestion_) text += "\n\nnote: " + *suggestion_;
    return text;
}

} // namespace bundra::operations
