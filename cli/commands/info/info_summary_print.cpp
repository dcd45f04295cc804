/*
 * Builds the text of the whole-project display and writes it to standard output in one call. The
 * label style is chosen once, the field lines are appended in a fixed order through small lambdas,
 * and the usages come last. Values are escaped before they join the text while labels are styled
 * outside the escaping, so colour sequences survive. Although the builder only returns a string,
 * its colours depend on standard output and the environment.
 */
#include "cli/commands/info/info_summary_print.hpp"

#include "cli/output/stdout_write.hpp"
#include "core/model/usage_display.hpp"
#include "platform/log/style.hpp"
#include "platform/text/control_escape.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <unistd.h>

namespace bundra::cli {
namespace {

constexpr std::string_view usages_hidden_note =
    "Standard library usages are not\nshown by default, unless `--include-std` is passed\n";

platform::log::Style label_style() {
    return platform::log::use_colour(STDOUT_FILENO, platform::log::color_choice_from_env())
               ? platform::log::Style::bold_green()
               : platform::log::Style::plain();
}

// Only a usage of the resource form can be hidden, and the match is on the exact string, so an IRI
// spelled differently stays visible.
bool is_hidden(const model::InterchangeProjectUsageRaw& usage, const std::unordered_set<std::string>& hidden) {
    const auto* resource = std::get_if<model::InterchangeProjectUsageRaw::Resource>(&usage.form);
    return resource && hidden.contains(resource->resource);
}

void append_usages(std::string& text, const std::vector<model::InterchangeProjectUsageRaw>& usages,
                   const std::unordered_set<std::string>& hidden, const platform::log::Style& style) {
    if (usages.empty()) {
        text += "No usages.\n";
        return;
    }
    // Collected apart from `text`, because the heading is due only once some usage proves visible.
    std::string listed;
    std::size_t hidden_count = 0;
    for (const auto& usage : usages) {
        if (is_hidden(usage, hidden))
            ++hidden_count;
        else
            listed += "    " + platform::text::escape_control_characters(model::display_usage(usage)) + "\n";
    }
    // Of three usages with three hidden, only the note is written; with two hidden, the heading,
    // one usage and the note are. An empty list has already returned, so zero equal to zero cannot
    // arrive here.
    if (hidden_count == usages.size()) {
        text += "All usages are ignored. " + std::string(usages_hidden_note);
        return;
    }
    text += style.apply("Usages:") + "\n" + listed;
    if (hidden_count > 0) text += "Some usages are ignored. " + std::string(usages_hidden_note);
}

} // namespace

std::string info_usages_text(const model::InterchangeProjectInfoRaw& info,
                             const std::unordered_set<std::string>& hidden) {
    const auto style = label_style();
    std::string text;
    // A project's texts are shown with their control characters escaped: one field, one line.
    const auto line = [&](std::string_view label, std::string_view value) {
        text += style.apply(label) + " " + platform::text::escape_control_characters(value) + "\n";
    };
    const auto optional_line = [&](std::string_view label, const std::optional<std::string>& value) {
        if (value) line(label, *value);
    };
    const auto list_line = [&](std::string_view label, const std::vector<std::string>& values) {
        if (!values.empty()) line(label, fmt::format("{}", fmt::join(values, ", ")));
    };
    line("Name:", info.name);
    optional_line("Publisher:", info.publisher);
    optional_line("Description:", info.description);
    line("Version:", info.version);
    optional_line("License:", info.license);
    optional_line("Website:", info.website);
    list_line("Maintainer(s):", info.maintainer);
    list_line("Topics:", info.topic);
    append_usages(text, info.usage, hidden, style);
    return text;
}

void print_info_usages(const model::InterchangeProjectInfoRaw& info, const std::unordered_set<std::string>& hidden) {
    write_stdout_all(info_usages_text(info, hidden));
}

} // namespace bundra::cli
