/*
 * Builds the JSON errors and words their messages, with a position where one is known and, for an
 * I/O error, with the text of the failure it wraps.
 */
#include "platform/json/json_error.hpp"

#include <fmt/format.h>

namespace platform::json {

Error Error::syntax(std::string text, Position position) {
    return Error(Category::Syntax, std::move(text), position, nullptr);
}

Error Error::eof(std::string text, Position position) {
    return Error(Category::Eof, std::move(text), position, nullptr);
}

Error Error::data(std::string text) { return Error(Category::Data, std::move(text), std::nullopt, nullptr); }

Error Error::io(ErrorPtr failure) {
    // The message is read before the failure is moved away below; a null failure gets a fixed
    // text.
    std::string text = failure ? failure->message() : std::string("I/O error");
    return Error(Category::Io, std::move(text), std::nullopt, std::move(failure));
}

// The first position stays, so an error passed up through outer decoding steps keeps the place it
// was first given.
void Error::set_position_if_unset(Position position) {
    if (category_ != Category::Io && !position_) position_ = position;
}

std::string Error::message() const {
    if (!position_) return text_;
    return fmt::format("{} at line {} column {}", text_, position_->line, position_->column);
}

// An I/O failure is shown as the failure itself, so its cause is the failure's own cause.
const platform::Error* Error::source() const { return failure_ ? failure_->source() : nullptr; }

} // namespace platform::json
