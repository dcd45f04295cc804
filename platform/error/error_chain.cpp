#include "platform/error/error.hpp"

namespace platform {

std::string format_error_chain(const Error& error) {
    std::string text = error.message();
    for (const Error* cause = error.source(); cause != nullptr; cause = cause->source()) {
        text += "  caused by: ";
        text += cause->message();
        text += '\n';
    }
    return text;
}

} // namespace platform
