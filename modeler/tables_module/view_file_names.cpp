/*
 * Plans the CSV file names for a whole enumeration of views at once. Each grid view's name is
 * reduced to a stem, the stem to a plain file name within the length limits, and the plain names
 * are sorted so that those equal ignoring case lie side by side. One pass over that order hands
 * out the names, numbering a view whose plain name is already taken, and collects clashing views
 * into the groups that the contention notes are worded from.
 */
#include "modeler/tables_module/view_file_names.hpp"

#include "modeler/common/name_suggestions.hpp"
#include "modeler/common/qualified_name.hpp"
#include "platform/text/utf8.hpp"
#include "platform/unicode/properties.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace quarve::tables_module {
namespace {

using tables::ViewType;

constexpr std::size_t max_file_name_bytes = 255;

bool keeps_character(char32_t c) {
    using namespace platform::unicode;
    return c == U'-' || is_alphabetic(c) || is_decimal_number(c) || is_letter_number(c) || is_other_number(c);
}

// Plain and hierarchical tables share a word and so can clash with each other; a table and a
// matrix cannot, since the word starts the file name. No word means no file.
std::optional<std::string_view> kind_word(ViewType kind) {
    switch (kind) {
    case ViewType::Table:
    case ViewType::HierarchicalTable: return "table";
    case ViewType::Matrix:
    case ViewType::EditableMatrix: return "matrix";
    case ViewType::General: break;
    }
    return std::nullopt;
}

struct PlannedView {
    std::string_view kind;
    std::string stem;
    std::string plain;
    std::string plain_lowered;
    std::string note_text;
    std::string_view path;
    std::size_t index;
};

// Path and index break ties, so the order is total and an unstable sort still gives one result.
// The index decides only between views whose plain name and path are both equal.
bool planned_before(const PlannedView& a, const PlannedView& b) {
    return std::tie(a.plain_lowered, a.plain, a.path, a.index) < std::tie(b.plain_lowered, b.plain, b.path, b.index);
}

} // namespace

std::string sanitize_file_name_part(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t start = pos;
        // The call moves `pos` past the character, so `start` to `pos` spans its bytes, which are
        // copied unchanged when kept: "a.b c" becomes "a_b_c".
        char32_t c = platform::text::next_code_point(text, pos);
        if (keeps_character(c))
            out.append(text.substr(start, pos - start));
        else
            out += '_';
    }
    return out;
}

std::string view_file_stem(const ViewNameSource& name) {
    switch (name.kind) {
    case ViewNameSource::Kind::QualifiedName: {
        auto segments = common::parse_qualified_name_text(name.text);
        // Text that does not parse into segments still gets a stem, sanitised as a whole; a "::"
        // in it also turns into "__".
        if (!segments || segments->empty()) return sanitize_file_name_part(name.text);
        std::vector<std::string> parts;
        parts.reserve(segments->size());
        for (const std::string& segment : *segments)
            parts.push_back(sanitize_file_name_part(segment));
        return fmt::format("{}", fmt::join(parts, "__"));
    }
    case ViewNameSource::Kind::DisplayName: return sanitize_file_name_part(name.text);
    case ViewNameSource::Kind::Anonymous: break;
    }
    return "anonymous";
}

std::string format_view_file_name(std::string_view kind_word, std::string_view stem, std::optional<std::size_t> number,
                                  std::size_t max_characters) {
    std::string suffix = number ? fmt::format("-{}", *number) : std::string();
    // These parts are never cut, and being ASCII they count the same in characters and bytes. For
    // "table" numbered 2 they take 5 + 1 + 2 + 4 = 12, leaving 88 of 100 characters for the stem.
    std::size_t fixed = kind_word.size() + 1 + suffix.size() + 4;
    // The comparison keeps the unsigned subtraction from wrapping round to a huge budget.
    std::size_t character_budget = max_characters > fixed ? max_characters - fixed : 0;
    std::size_t byte_budget = max_file_name_bytes > fixed ? max_file_name_bytes - fixed : 0;
    std::size_t cut = 0;
    for (std::size_t characters = 0, pos = 0; pos < stem.size() && characters < character_budget; ++characters) {
        std::size_t next = pos;
        platform::text::next_code_point(stem, next);
        // Bytes can run out before characters do: an unnumbered "table" name has 245 bytes for its
        // stem, so 61 four-byte characters fit (244) and the next would end at 248.
        if (next > byte_budget) break;
        pos = next;
        cut = pos;
    }
    return fmt::format("{}-{}{}.csv", kind_word, stem.substr(0, cut), suffix);
}

FileNamePlan plan_file_names(const std::vector<FileNamePlanItem>& items, std::size_t max_characters) {
    FileNamePlan plan;
    plan.file_names.resize(items.size());
    std::vector<PlannedView> planned;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const FileNamePlanItem& item = items[index];
        std::optional<std::string_view> kind = kind_word(item.view_type);
        // The view's slot in `file_names` stays empty, and it joins no group.
        if (!kind) continue;
        std::string stem = view_file_stem(item.name);
        std::string plain = format_view_file_name(*kind, stem, std::nullopt, max_characters);
        std::string lowered = common::lowercase(plain);
        std::string note_text = item.name.kind == ViewNameSource::Kind::Anonymous ? item.path : item.name.text;
        planned.push_back({*kind, std::move(stem), std::move(plain), std::move(lowered), std::move(note_text),
                           item.path, index});
    }
    std::ranges::sort(planned, planned_before);

    std::unordered_set<std::string> taken;
    ContentionGroup group;
    // The members of a group share their numbered names, so the numbers below the last one the
    // group gave out are taken: starting there keeps a large group linear.
    std::size_t next_number = 2;
    auto close_group = [&] {
        if (group.size() >= 2) plan.groups.push_back(std::move(group));
        group.clear();
        next_number = 2;
    };
    for (std::size_t i = 0; i < planned.size(); ++i) {
        PlannedView& view = planned[i];
        if (i > 0 && planned[i - 1].plain_lowered != view.plain_lowered) close_group();
        std::string name = view.plain;
        // `taken` covers the whole plan, not just this group, because a numbered name can equal
        // another view's plain one. With stems "a", "a" and "a-2", "table-a-2.csv" sorts first and
        // is taken, so the second "a" skips 2 and becomes "table-a-3.csv".
        if (taken.contains(view.plain_lowered)) {
            do {
                name = format_view_file_name(view.kind, view.stem, next_number++, max_characters);
            } while (taken.contains(common::lowercase(name)));
        }
        taken.insert(common::lowercase(name));
        plan.file_names[view.index] = name;
        // The name is moved only after it has been stored in the plan. `plain_lowered` must stay
        // intact, as the next round compares against it.
        group.push_back({std::move(view.note_text), std::move(name), view.index});
    }
    // The loop closes a group only on meeting a different name, so the last one is still open
    // here.
    close_group();
    std::ranges::sort(plan.groups, {}, [](const ContentionGroup& members) { return members.front().index; });
    return plan;
}

std::string build_contention_notes(const ContentionGroup& group) {
    std::vector<std::string> parts;
    parts.reserve(group.size());
    for (const ContentionMember& member : group)
        parts.push_back(fmt::format("{} takes {}", member.note_text, member.file_name));
    return fmt::format("Several views reduce to one file name: {}.", fmt::join(parts, ", "));
}

} // namespace quarve::tables_module
