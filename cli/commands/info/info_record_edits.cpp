/*
 * Applies single edits to a project record held in memory. Each edit takes the record by value,
 * changes that copy and returns it, so a caller's record changes only once it stores the result.
 * Setting and clearing switch on the field and throw an internal error for a field without a case;
 * adding and removing work on one of two lists picked by a shared helper. Removal alone can return
 * an error for its caller to report.
 */
#include "cli/commands/info/info_record_edits.hpp"

#include "cli/commands/log_targets.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

using Info = model::InterchangeProjectInfoRaw;

constexpr std::string_view license_files_note =
    "Note: every license/exception should have its corresponding\n"
    "file in LICENSES/ directory, and for publishing this is required.\n"
    "It is recommended to use SPDX license text files from\n"
    "https://spdx.org/licenses/ or\n"
    "https://github.com/spdx/license-list-data/tree/main/text;\n"
    "just note that some of them have placeholder copyright\n"
    "holder/dates in the text that should be replaced";

// The reference points into `info`, so a change through it is a change of the record. Any field
// other than `Maintainer` selects the topics.
std::vector<std::string>& list_of(Info& info, ListField field) {
    return field == ListField::Maintainer ? info.maintainer : info.topic;
}

// "maintainer" or "topic", as the removal messages name the list.
std::string_view list_noun(ListField field) { return field == ListField::Maintainer ? "maintainer" : "topic"; }

// A value of another kind means that field and value were paired wrongly in the program, so this
// throws instead of returning an error. The reference lives only as long as `value`.
const std::string& text_of(const FieldValue& value) {
    const auto* text = std::get_if<std::string>(&value.value);
    if (!text) throw platform::InternalError("an info field that takes a text was given another value");
    return *text;
}

const std::vector<std::string>& list_value_of(const FieldValue& value) {
    const auto* list = std::get_if<std::vector<std::string>>(&value.value);
    if (!list) throw platform::InternalError("an info list field was given another value");
    return *list;
}

} // namespace

Info set_info_field(const FieldValue& value, Info info) {
    switch (value.field) {
    case InfoField::Name: info.name = text_of(value); break;
    case InfoField::Publisher: info.publisher = text_of(value); break;
    case InfoField::Description: info.description = text_of(value); break;
    case InfoField::Version: info.version = text_of(value); break;
    case InfoField::License:
        info.license = text_of(value);
        platform::log::info(log_targets::info, "{}", license_files_note);
        break;
    case InfoField::Website: info.website = text_of(value); break;
    case InfoField::Maintainer: info.maintainer = list_value_of(value); break;
    case InfoField::Topic: info.topic = list_value_of(value); break;
    default: throw platform::InternalError("the field cannot be set in `.project.json`");
    }
    return info;
}

// Name, publisher and version can be set but have no case here, so a request to clear one of them
// throws.
Info clear_info_field(InfoField field, Info info) {
    switch (field) {
    case InfoField::Description: info.description.reset(); break;
    case InfoField::License: info.license.reset(); break;
    case InfoField::Website: info.website.reset(); break;
    case InfoField::Maintainer: info.maintainer.clear(); break;
    case InfoField::Topic: info.topic.clear(); break;
    default: throw platform::InternalError("the field cannot be cleared in `.project.json`");
    }
    return info;
}

Info add_info_list_items(ListField field, std::vector<std::string> items, Info info) {
    auto& list = list_of(info, field);
    // The texts are moved, which leaves emptied strings only in the by-value `items`.
    list.insert(list.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return info;
}

std::expected<Info, platform::ErrorPtr> remove_list_item_by_position(Info info, ListField field,
                                                                     std::uint64_t position) {
    const auto fail = [](std::string text) {
        return std::unexpected(platform::make_error<platform::MessageError>(std::move(text)));
    };
    auto& list = list_of(info, field);
    // Zero has to be refused first: `position` is unsigned, and `position - 1` would wrap to a
    // huge number.
    if (position == 0)
        return fail(fmt::format("0 is an invalid index, {}s are indexed from 1", list_noun(field)));
    // With three items, 3 is the last valid position and 4 is refused.
    if (position > list.size()) {
        if (list.empty()) return fail(fmt::format("trying to remove {} {}, but project has none", list_noun(field), position));
        return fail(fmt::format("trying to remove {} {}, but project has only {}", list_noun(field), position,
                                list.size()));
    }
    // Position 1 erases `begin() + 0`. The checks above keep the iterator before `end()`, as
    // `erase` requires.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position - 1));
    return info;
}

} // namespace bundra::cli
