/*
 * Shows one field of a project record on standard output. The value functions first turn the field
 * into plain strings, one per line to print; info_field_lines then escapes and optionally numbers
 * them, and the print functions write the result in one call. An absent value is an empty list
 * throughout, so it prints nothing and is no error.
 */
#include "cli/commands/info/info_field_print.hpp"

#include "cli/output/stdout_write.hpp"
#include "core/model/usage_display.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/text/control_escape.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

// Absent and empty differ: no value gives no line, while an empty string gives one blank line.
std::vector<std::string> optional_value(const std::optional<std::string>& value) {
    if (!value) return {};
    return {*value};
}

// Keeps three states apart: unset prints nothing, false prints "false" and true prints "true".
std::vector<std::string> flag_value(std::optional<bool> flag) {
    if (!flag) return {};
    return {*flag ? "true" : "false"};
}

} // namespace

// One value per line, its control characters escaped so that a project's text cannot forge one.
std::string info_field_lines(const std::vector<std::string>& values, bool numbered) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string shown = platform::text::escape_control_characters(values[i]);
        // The values "a" and "b" give "1: a" and "2: b" when numbered; an empty list gives empty
        // text.
        if (numbered)
            text += fmt::format("{}: {}\n", i + 1, shown);
        else
            text += shown + "\n";
    }
    return text;
}

std::vector<std::string> project_info_field_values(InfoField field, const model::InterchangeProjectInfoRaw& info) {
    switch (field) {
    case InfoField::Name: return {info.name};
    case InfoField::Publisher: return optional_value(info.publisher);
    case InfoField::Description: return optional_value(info.description);
    case InfoField::Version: return {info.version};
    case InfoField::License: return optional_value(info.license);
    case InfoField::Maintainer: return info.maintainer;
    case InfoField::Website: return optional_value(info.website);
    case InfoField::Topic: return info.topic;
    case InfoField::Usage: {
        std::vector<std::string> shown;
        shown.reserve(info.usage.size());
        for (const auto& usage : info.usage)
            shown.push_back(model::display_usage(usage));
        return shown;
    }
    // Callers must choose the function by is_meta_json_field first. Because of this default, the
    // compiler will not point out a new field that lacks a case.
    default: throw platform::InternalError("not a field of `.project.json`");
    }
}

std::vector<std::string> project_meta_field_values(InfoField field, const model::InterchangeProjectMetadataRaw& meta) {
    switch (field) {
    // Backticks are part of the output: symbol Pump in file a.txt is shown as `Pump` in `a.txt`.
    case InfoField::Index: {
        std::vector<std::string> shown;
        for (const auto& [symbol, file] : meta.index)
            shown.push_back(fmt::format("`{}` in `{}`", symbol, file));
        return shown;
    }
    case InfoField::Created: return {meta.created};
    case InfoField::Metamodel: return optional_value(meta.metamodel);
    case InfoField::IncludesDerived: return flag_value(meta.includes_derived);
    case InfoField::IncludesImplied: return flag_value(meta.includes_implied);
    // A missing checksum map and an empty one look the same here. An entry for a.txt with
    // algorithm SHA256 and value 12ab becomes "SHA256(a.txt) = 12ab".
    case InfoField::Checksum: {
        std::vector<std::string> shown;
        if (meta.checksum) {
            for (const auto& [path, checksum] : *meta.checksum)
                shown.push_back(fmt::format("{}({}) = {}", checksum.algorithm, path, checksum.value));
        }
        return shown;
    }
    default: throw platform::InternalError("not a field of `.meta.json`");
    }
}

void print_info_field_value(InfoField field, const model::InterchangeProjectInfoRaw& info, bool numbered) {
    write_stdout_all(info_field_lines(project_info_field_values(field, info), numbered));
}

void print_meta_field_value(InfoField field, const model::InterchangeProjectMetadataRaw& meta, bool numbered) {
    write_stdout_all(info_field_lines(project_meta_field_values(field, meta), numbered));
}

} // namespace bundra::cli
