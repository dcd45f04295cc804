#pragma once

#include "modeler/tables/view_definitions.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables_module {

// What a view's file is named after: its qualified name text, else its display name, else
// nothing (an anonymous view).
struct ViewNameSource {
    enum class Kind { QualifiedName, DisplayName, Anonymous };
    Kind kind = Kind::Anonymous;
    std::string text;
};

// One enumerated view, in enumeration order.
struct FileNamePlanItem {
    ViewNameSource name;
    std::string path;
    tables::ViewType view_type = tables::ViewType::General;
};

struct ContentionMember {
    // The name as given, or the path of an anonymous view.
    std::string note_text;
    std::string file_name;
    std::size_t index = 0;
};
using ContentionGroup = std::vector<ContentionMember>;

struct FileNamePlan {
    // One per item, in item order; none for a view that is not a grid view.
    std::vector<std::optional<std::string>> file_names;
    // Every set of two or more views whose plain names are equal ignoring case, in planning order,
    // the groups ordered by the index of their first member.
    std::vector<ContentionGroup> groups;
};

// Every character that is not alphanumeric (Unicode Alphabetic, or a number category) and not
// "-" becomes one "_"; the text keeps its length in characters.
std::string sanitize_file_name_part(std::string_view text);

// The sanitised segments of a qualified name joined with "__", the sanitised display name, or
// "anonymous".
std::string view_file_stem(const ViewNameSource& name);

// "{kind}-{stem}[-{number}].csv" with the stem cut, on a character boundary, so the name stays
// within `max_characters` characters and 255 bytes.
std::string format_view_file_name(std::string_view kind_word, std::string_view stem, std::optional<std::size_t> number,
                                  std::size_t max_characters);

// Names every grid view of the enumeration; clashing names, ignoring case, are numbered apart
// from 2 on, in a fixed order, so the plan never depends on how the model listed its views.
FileNamePlan plan_file_names(const std::vector<FileNamePlanItem>& items, std::size_t max_characters);

// "Several views reduce to one file name: A takes a.csv, B takes b-2.csv."
std::string build_contention_notes(const ContentionGroup& group);

} // namespace quarve::tables_module
