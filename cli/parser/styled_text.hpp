#pragma once

#include "platform/log/style.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace bundra::cli {

// What a piece of help or error text is, so that one style table can colour it later.
enum class StyleRole { Plain, Header, Usage, Literal, Placeholder, Error, Valid, Invalid, Context };

// The styles of help and error output, one per role. Plain roles render without escapes.
struct Styles {
    platform::log::Style header;
    platform::log::Style usage;
    platform::log::Style literal;
    platform::log::Style placeholder;
    platform::log::Style error;
    platform::log::Style valid;
    platform::log::Style invalid;
    platform::log::Style context;

    static Styles plain() { return {}; }
    const platform::log::Style& of(StyleRole role) const;
};

// Text made of pieces that each carry a role; rendered plain or with a style table.
class StyledText {
public:
    StyledText() = default;
    StyledText(std::string text) { push(text); }
    StyledText(const char* text) { push(text); }

    StyledText& push(std::string_view text, StyleRole role = StyleRole::Plain);
    StyledText& push(const std::string& text, StyleRole role = StyleRole::Plain) {
        return push(std::string_view(text), role);
    }
    StyledText& push(const char* text, StyleRole role = StyleRole::Plain) { return push(std::string_view(text), role); }
    StyledText& push(const StyledText& other);

    std::string render(const Styles& styles) const;
    std::string plain() const { return render(Styles::plain()); }
    bool empty() const;
    // Width in code points of all pieces together, as the help layout measures columns.
    std::size_t width() const;

    // Writes the control characters of every piece but the line breaks and tabs of the layout as
    // escapes: a refusal that repeats a word from outside cannot drive the terminal.
    void escape_controls();
    // Puts `indent` after every line break.
    void indent_lines(std::string_view indent);
    // Drops the first line when it holds only blanks.
    void trim_first_blank_line();
    void trim_end();

private:
    struct Piece {
        StyleRole role;
        std::string text;
    };
    std::vector<Piece> pieces_;
};

} // namespace bundra::cli
