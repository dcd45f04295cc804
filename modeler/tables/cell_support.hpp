#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarve::tables {

// A run of a cell text.
struct TextRun {
    std::string text;
    bool operator==(const TextRun&) const = default;
};

// An image reference `![alt](target)` of a cell text; the last two fields are the renderer's.
struct ImageReference {
    std::string alt;
    std::string target;
    std::optional<std::string> extra;
    bool flag = false;
    bool operator==(const ImageReference&) const = default;
};

using TextPiece = std::variant<TextRun, ImageReference>;

// The text split into runs and image references; empty when it holds no image reference.
std::vector<TextPiece> split_image_links(std::string_view text);

// The two fields of a rendered cell that the read-only rule touches.
template <class Cell>
concept ReadOnlyMarkableCell = requires(Cell& cell) {
    { cell.editable } -> std::convertible_to<bool>;
    cell.editable = false;
    cell.note = std::optional<std::string>();
};

// Marks an editable cell of a library element read-only, with the reason as its note; a cell
// that is not editable keeps its note.
template <ReadOnlyMarkableCell Cell>
void library_elements_read_only_error(Cell& cell) {
    if (!cell.editable) return;
    cell.editable = false;
    cell.note = std::string("Library elements are read-only.");
}

} // namespace quarve::tables
