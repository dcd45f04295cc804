#pragma once

#include "platform/error/error.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

namespace platform::json {

// Where the reader stood: lines counted from 1, the column being the number of bytes read on
// the current line (0 before the first byte of a line).
struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
    bool operator==(const Position&) const = default;
};

// The one error of the JSON reader and writer. A syntax or data error reads
// "{text} at line {} column {}" once it has a position; a failure of the underlying byte
// stream or sink shows that failure's own message, without a position, and passes its cause on.
class Error final : public platform::Error {
public:
    enum class Category { Syntax, Data, Eof, Io };

    static Error syntax(std::string text, Position position);
    static Error eof(std::string text, Position position);
    // A data error (wrong type, missing field, …) whose position is filled in by the reader
    // at the first decoding step that sees it.
    static Error data(std::string text);
    static Error io(ErrorPtr failure);

    Category category() const { return category_; }
    const std::string& text() const { return text_; }
    const std::optional<Position>& position() const { return position_; }
    void set_position_if_unset(Position position);

    std::string message() const override;
    const platform::Error* source() const override;

private:
    Error(Category category, std::string text, std::optional<Position> position, ErrorPtr failure)
        : category_(category), text_(std::move(text)), position_(position), failure_(std::move(failure)) {}

    Category category_;
    std::string text_;
    std::optional<Position> position_;
    ErrorPtr failure_;
};

template <class T>
using Result = std::expected<T, Error>;

} // namespace platform::json
