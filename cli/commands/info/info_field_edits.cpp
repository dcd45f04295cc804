/*
 * Changes one field of a project by reading a whole JSON record, editing it in memory and writing
 * it back. Set and clear ask is_meta_json_field which file holds the field; add and remove go
 * straight to `.project.json`. Edits of that file may return an error, while those of `.meta.json`
 * can only throw. Either way the write is not reached.
 */
#include "cli/commands/info/info_field_edits.hpp"

#include "cli/commands/info/info_project_files.hpp"
#include "cli/commands/info/info_record_edits.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::cli {
namespace {

using Info = model::InterchangeProjectInfoRaw;
using Meta = model::InterchangeProjectMetadataRaw;

// `edit` takes the record by value and returns the changed one or an error, which ends the call
// before the write.
template <class Edit>
std::expected<void, platform::ErrorPtr> edit_project_json(const model::LocalSrcProject& project, Edit edit) {
    auto info = read_project_json_for_info(project);
    if (!info) return std::unexpected(std::move(info.error()));
    std::expected<Info, platform::ErrorPtr> changed = edit(std::move(*info));
    if (!changed) return std::unexpected(std::move(changed.error()));
    return write_project_json_for_info(project, *changed);
}

template <class Edit>
std::expected<void, platform::ErrorPtr> edit_meta_json(const model::LocalSrcProject& project, Edit edit) {
    auto meta = read_meta_json_for_info(project);
    if (!meta) return std::unexpected(std::move(meta.error()));
    edit(*meta);
    return write_meta_json_for_info(project, *meta);
}

// Returns a reference into `meta`, so that set and clear share one choice of member; it must not
// outlive the record.
std::optional<bool>& flag_of(Meta& meta, InfoField field) {
    if (field == InfoField::IncludesDerived) return meta.includes_derived;
    if (field == InfoField::IncludesImplied) return meta.includes_implied;
    throw platform::InternalError("not a flag of `.meta.json`");
}

} // namespace

// Depends on the order of InfoField: Index and whatever follows it count as `.meta.json` fields.
// An enumerator put on the wrong side of Index sends edits and reads to the wrong file.
bool is_meta_json_field(InfoField field) { return field >= InfoField::Index; }

std::expected<void, platform::ErrorPtr> cli_info_set(const FieldValue& value, const model::LocalSrcProject& project) {
    if (!is_meta_json_field(value.field))
        return edit_project_json(project, [&](Info info) { return set_info_field(value, std::move(info)); });
    // Metamodel and the two flags can be set here. Index, Created and Checksum also take this
    // path, but end in an InternalError before anything is written.
    return edit_meta_json(project, [&](Meta& meta) {
        if (value.field == InfoField::Metamodel) {
            const auto* text = std::get_if<std::string>(&value.value);
            if (!text) throw platform::InternalError("a metamodel was given without its IRI text");
            meta.metamodel = *text;
            return;
        }
        const auto* flag = std::get_if<bool>(&value.value);
        if (!flag) throw platform::InternalError("a flag of `.meta.json` was given another value");
        flag_of(meta, value.field) = *flag;
    });
}

std::expected<void, platform::ErrorPtr> cli_info_clear(InfoField field, const model::LocalSrcProject& project) {
    if (!is_meta_json_field(field))
        return edit_project_json(project, [&](Info info) { return clear_info_field(field, std::move(info)); });
    // Resetting makes the field absent, which differs from a flag set to false.
    return edit_meta_json(project, [&](Meta& meta) {
        if (field == InfoField::Metamodel)
            meta.metamodel.reset();
        else
            flag_of(meta, field).reset();
    });
}

std::expected<void, platform::ErrorPtr> cli_info_add(ListField field, std::vector<std::string> items,
                                                     const model::LocalSrcProject& project) {
    return edit_project_json(project,
                             [&](Info info) { return add_info_list_items(field, std::move(items), std::move(info)); });
}

std::expected<void, platform::ErrorPtr> cli_info_remove(ListField field, std::uint64_t position,
                                                        const model::LocalSrcProject& project) {
    return edit_project_json(project,
                             [&](Info info) { return remove_list_item_by_position(std::move(info), field, position); });
}

} // namespace bundra::cli
