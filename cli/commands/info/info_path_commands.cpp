// `info` on a project named by a path (a directory or a `.kpar` archive) and on the current
// project without a field command.
#include "cli/commands/cli_error.hpp"
#include "cli/commands/info/info_commands.hpp"
#include "cli/commands/info/info_field_edits.hpp"
#include "cli/commands/info/info_field_operation.hpp"
#include "cli/commands/info/info_field_print.hpp"
#include "cli/commands/info/info_operation_refusal.hpp"
#include "cli/commands/info/info_summary_print.hpp"
#include "core/model/project_files_error.hpp"
#include "core/project/local_project.hpp"
#include "platform/fs/fs_ops.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

// Goes by what is on disk, not by the file name: a directory opens as a source project and a
// regular file as an archive, whatever its extension. Anything else, such as a device, gives
// NoResolve, and a path whose metadata cannot be read gives that I/O error.
std::expected<project::LocalProject, platform::ErrorPtr> open_local_project_at_path(const std::string& path) {
    auto metadata = platform::fs::fs_metadata(path);
    if (!metadata) return std::unexpected(platform::error_ptr(std::move(metadata.error())));
    if (metadata->is_dir()) return project::LocalProject(project::LocalProject::LocalSrc{project::LocalSrcProject::at(path)});
    if (metadata->is_file()) return project::LocalProject(project::LocalProject::LocalKpar{project::LocalKparProject(path)});
    return std::unexpected(platform::error_ptr(CliError(CliError::NoResolve{path})));
}

// Both files must be there and readable; otherwise "invalid project with IRI `{path}`" caused by
// what is wrong with them.
CliResult print_project_summary(const std::string& path, const std::unordered_set<std::string>& provided) {
    auto project = open_local_project_at_path(path);
    if (!project) return std::unexpected(std::move(project.error()));
    auto files = project->read_project();
    // Wraps twice: the outer error names the path, the inner one says what is wrong with the
    // files.
    const auto invalid = [&](model::ProjectFilesError error) -> CliResult {
        return std::unexpected(platform::error_ptr(CliError(CliError::InvalidProject{path, platform::error_ptr(std::move(error))})));
    };
    if (!files) return invalid(model::ProjectFilesError::InvalidProject{platform::error_ptr(std::move(files.error()))});
    const auto& [info, meta] = *files;
    // Has to precede the single checks, or a project with neither file would be reported as
    // lacking just `.project.json`.
    if (!info && !meta) return invalid(model::ProjectFilesError::MissingProject{});
    if (!info) return invalid(model::ProjectFilesError::MissingInfo{});
    if (!meta) return invalid(model::ProjectFilesError::MissingMeta{});
    // Takes the info record alone; the metadata is required above but not printed.
    print_info_usages(*info, provided);
    return {};
}

// An archive's record, none when the archive holds no such file. Without any `.project.json` the
// project's root inside the archive cannot be located at all; that too means the file is absent.
template <class Record>
std::expected<std::optional<Record>, project::LocalKparError>
archive_record(std::expected<std::optional<Record>, project::LocalKparError> read) {
    // Turns NotFound into a successful empty result, so callers meet one form of "absent"
    // whichever way the archive reports it. Other errors pass through.
    if (!read && std::holds_alternative<project::LocalKparError::NotFound>(read.error().variant()))
        return std::optional<Record>();
    return read;
}

// A field of an archive: read only.
CliResult print_kpar_field(const project::LocalKparProject& archive, InfoField field, bool numbered) {
    // Folds the whole error chain into the message text, as the failure is built from a string and
    // keeps no separate cause.
    const auto unreadable = [](std::string_view file, const platform::Error& error) {
        return cli_failure(fmt::format("failed to read `{}`: {}", file, platform::format_error_chain(error)));
    };
    const auto missing = [](std::string_view file) {
        return cli_failure(fmt::format("project does not appear to have a valid `{}`", file));
    };
    if (is_meta_json_field(field)) {
        // Three outcomes are told apart: the read failed, the archive has no such file, or the
        // record is there. In `**meta` the first star opens the expected and the second the
        // optional. A present record without the field still succeeds and prints nothing.
        auto meta = archive_record(archive.read_meta());
        if (!meta) return unreadable(".meta.json", meta.error());
        if (!*meta) return missing(".meta.json");
        print_meta_field_value(field, **meta, numbered);
        return {};
    }
    auto info = archive_record(archive.read_info());
    if (!info) return unreadable(".project.json", info.error());
    if (!*info) return missing(".project.json");
    print_info_field_value(field, **info, numbered);
    return {};
}

} // namespace

CliResult cli_info_show_path(const std::string& path, const std::unordered_set<std::string>& provided) {
    return print_project_summary(path, provided);
}

// Opens the project again by its path, so the current project meets the same checks and error
// texts as one named by `--path`.
CliResult cli_info_show_current(const project::LocalSrcProject& project, const std::unordered_set<std::string>& provided) {
    return print_project_summary(project.project_path, provided);
}

// Serves directories as well as archives: a directory accepts edits as the current project does,
// while an archive can only be read.
CliResult cli_info_kpar(const std::string& path, FieldOperation operation, bool numbered) {
    auto project = open_local_project_at_path(path);
    if (!project) return std::unexpected(std::move(project.error()));
    if (const auto* dir = std::get_if<project::LocalProject::LocalSrc>(&project->kind()))
        return run_info_field_operation(dir->project, std::move(operation), numbered);
    // Cannot throw here, because open_local_project_at_path builds only these two kinds and the
    // directory has already returned.
    const auto& archive = std::get<project::LocalProject::LocalKpar>(project->kind()).project;
    // Reads must be taken out first, since refuse_info_edit throws on a FieldGet.
    if (const auto* get = std::get_if<FieldGet>(&operation)) return print_kpar_field(archive, get->field, numbered);
    return refuse_info_edit(operation, "kpar archives");
}

} // namespace bundra::cli
