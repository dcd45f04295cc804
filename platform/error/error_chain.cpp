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

std::string format_error_chain(const Error& error) {
    std::string text = error.message();
    for (const std::string& cause : shown_cause_texts(error)) {
        text += "  caused by: ";
        text += cause;
        text += '\n';
    }
    return text;
}

} // namespace platform
