/*
 * Edits one usage's version constraint in a project's `.project.json` by reading, parsing, editing
 * and replacing the file, in that order. The edit changes the parsed JSON document in place
 * instead of going through typed records. A failure at any step before the replacement returns
 * with the file untouched, and each failure is wrapped in a `SetConstraintError` that shows the
 * message and source of the error it holds.
 */
#include "core/project/set_usage_constraint.hpp"

#include "core/model/project_file_limit.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_file_size.hpp"
#include "core/project/project_file_reader.hpp"
#include "core/project/project_file_writer.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"

namespace bundra::project {
namespace {

SetConstraintError io_failure(platform::fs::FsIoError error) {
    return SetConstraintError(model::ProjectError(model::ProjectError::Io{std::move(error)}));
}

} // namespace

std::string SetConstraintError::message() const {
    return std::visit([](const auto& error) { return error.message(); }, variant());
}

const platform::Error* SetConstraintError::source() const {
    return std::visit([](const auto& error) { return error.source(); }, variant());
}

std::expected<model::UsageConstraintOutcome, SetConstraintError>
set_usage_constraint(std::string_view project_dir, std::string_view identifier,
                     std::optional<std::string_view> constraint) {
    const std::string path = model::project_info_path(project_dir);
    auto text = read_project_file_text(path, model::project_file_limit());
    if (!text) return std::unexpected(io_failure(std::move(text.error())));
    auto document = platform::json::parse(*text);
    if (!document) {
        return std::unexpected(SetConstraintError(model::ProjectError(model::ProjectError::Deserialize{path, document.error()})));
    }
    // The outcome tells what happened, while the new content is left in `document`, which is what
    // gets written below.
    auto outcome = model::set_usage_constraint_in_value(*document, identifier, constraint);
    if (!outcome) return std::unexpected(SetConstraintError(std::move(outcome.error())));
    // Only a `Changed` edit alters the document, so the other outcomes keep the file's bytes.
    if (!std::holds_alternative<model::UsageConstraintOutcome::Changed>(outcome->status)) return outcome;
    const std::string written_text = platform::json::to_pretty_string(*document) + "\n";
    // The pretty layout can be longer than the text that was read, so the size, final newline
    // included, is checked before the old file is replaced.
    if (auto fits = model::check_project_file_size(path, written_text.size()); !fits)
        return std::unexpected(SetConstraintError(std::move(fits.error())));
    auto written = replace_file_content(path, written_text);
    if (!written) return std::unexpected(io_failure(std::move(written.error())));
    return outcome;
}

} // namespace bundra::project
