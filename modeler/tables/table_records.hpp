#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/cell_value_text.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/source_links.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarve::tables {

// What a grid needs to know of one column besides its cells.
struct ColumnDescriptor {
    // The text the CSV header shows.
    std::string header;
    // The column's cells can be edited at all: a valid chain, an editable representation and a
    // last step that allows editing.
    bool edit_hint = false;
    ColRep representation = col_rep::qualified_name;
    std::optional<std::string> representation_argument;
    std::optional<std::string> default_value;
    std::optional<std::string> not_applicable_value;
    std::optional<std::string> problem;
    std::uint32_t fan_step_count = 0;
    std::optional<SourceLink> location;
};

using ColumnDescriptors = std::unordered_map<std::string, ColumnDescriptor>;

// One render's header. Only the column identifiers, the descriptors' header texts, the notes and
// the level-column flag survive into the CSV sink.
struct TableHeader {
    std::vector<std::string> column_ids;
    std::vector<ViewNote> notes;
    std::optional<std::vector<std::string>> column_order;
    std::optional<std::string> global_filter;
    std::optional<std::int32_t> max_row_height;
    ColumnDescriptors descriptors;
    bool requirement_usage_passes = true;
    bool requirement_definition_passes = true;
    bool level_column = false;
    bool default_collapse = false;
    bool expose_features = false;
};

struct TableCell {
    // The only field the CSV shows.
    std::string text;
    std::vector<SourceLink> value_locations;
    std::vector<CellNote> value_notes;
    std::vector<TextPiece> segments;
    // The one reason shown with the cell: why it is read-only, not applicable or invalid.
    std::optional<std::string> note;
    std::optional<std::vector<std::string>> option_names;
    std::optional<std::vector<std::string>> option_qualified_names;
    bool is_default = false;
    bool not_applicable = false;
    bool has_notes = false;
    bool editable = false;
    // Editing would be allowed for the column's kind, but the note's reason blocks it.
    bool blocked = false;
    bool multi_valued = false;
    std::uint8_t value_kind = no_value_kind;
};

// One group of a fanned-out table: the element a run of rows shares at one level.
struct RowGroup {
    std::string element_id;
    std::optional<SourceLink> location;
};

// A row's view of its render's group records, from the registry's start position to its end when
// the row was made. Rows share the records rather than copy them: a copy per row made a fanned-out
// table quadratic in its rows. The records are only ever appended to, so the view never changes.
class RowGroupsView {
public:
    RowGroupsView() = default;
    RowGroupsView(std::shared_ptr<const std::vector<RowGroup>> records, std::size_t begin, std::size_t end)
        : records_(std::move(records)), begin_(begin), end_(end) {}

    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }
    const RowGroup& operator[](std::size_t index) const { return (*records_)[begin_ + index]; }

private:
    std::shared_ptr<const std::vector<RowGroup>> records_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// The groups of one render, each made once per (row prefix, path of element ids) and never
// reused for another.
class RowGroupRegistry {
public:
    std::map<std::pair<std::string, std::vector<std::string>>, std::uint32_t> index;
    std::size_t start = 0;

    std::size_t size() const { return groups_->size(); }
    // Appends a record; its position.
    std::uint32_t add(RowGroup group) {
        groups_->push_back(std::move(group));
        return static_cast<std::uint32_t>(groups_->size() - 1);
    }
    const RowGroup& operator[](std::size_t position) const { return (*groups_)[position]; }
    // The records from the start position to now, for a row.
    RowGroupsView rows_view() const { return RowGroupsView(groups_, start, groups_->size()); }

private:
    std::shared_ptr<std::vector<RowGroup>> groups_ = std::make_shared<std::vector<RowGroup>>();
};

struct TableRow {
    std::string key;
    std::vector<std::uint32_t> group_indices;
    RowGroupsView groups;
    std::optional<SourceLink> location;
    std::unordered_map<std::string, TableCell> cells;
    std::uint32_t level = 0;
    std::int32_t parent_row = -1;
};

} // namespace quarve::tables
