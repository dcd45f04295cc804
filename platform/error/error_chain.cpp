/*
 * Follows an error's `source()` links from the outside inwards until a null one, to collect the
 * cause texts, find the first actionable error or build the printed text.
 */
#include "platform/error/error.hpp"

namespace platform {

std::vector<std::string> shown_cause_texts(const Error& error) {
    std::vector<std::string> texts;
    for (const Error* cause = error.source(); cause != nullptr; cause = cause->source()) {
        std::string text = cause->message();
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

const Error* first_actionable(const Error& error) {
    for (const Error* link = &error; link != nullptr; link = link->source())
        if (dynamic_cast<const ActionableError*>(link) != nullptr) return link;
    return nullptr;
}

std::string format_error_chain(const Error& error) {
    // Message "A" with cause "B" gives "A  caused by: B\n"; without a shown cause, no newline is
    // added.
    std::string text = error.message();
    for (const std::string& cause : shown_cause_texts(error)) {
        text += "  caused by: ";
        text += cause;
        text += '\n';
    }
    return text;
}

} // namespace platform
