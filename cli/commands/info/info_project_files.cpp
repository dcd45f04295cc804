/*
 * Reads and writes the two JSON records of a local project for `info`, turning each failure into
 * one formatted message. Both readers go through one template, which loads the pair of records and
 * picks one by member pointer; both writers hand the record to a project writer and wrap its
 * error. The file name passed along serves the messages only, so it has to agree with the member
 * or writer it stands beside.
 */
#include "cli/commands/info/info_project_files.hpp"

#include "core/config/project_write_roots.hpp"
#include "core/project/project_record_writers.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

platform::ErrorPtr info_failure(std::string text) {
    return platform::make_error<platform::MessageError>(std::move(text));
}

// `file` names the file the caller wants; either file's fault fails the read.
template <class Record>
std::expected<Record, platform::ErrorPtr> read_one(const model::LocalSrcProject& project, std::string_view file,
                                                   std::optional<Record> model::ProjectFiles::*member) {
    auto files = model::read_local_src_project(project, config::project_write_roots);
    if (!files)
        return std::unexpected(
            info_failure(fmt::format("failed to read `{}`: {}", file, platform::format_error_chain(files.error()))));
    auto& record = (*files).*member;
    // The read can succeed and still leave this record empty, so absence is a failure of its own.
    // The check also keeps the dereference below off an empty optional.
    if (!record)
        return std::unexpected(info_failure(fmt::format("project does not appear to have a valid `{}`", file)));
    // `files` is a local that ends with this call, so the record is moved out of it instead of
    // copied.
    return std::move(*record);
}

std::expected<void, platform::ErrorPtr> write_failure(std::string_view file, const platform::Error& error) {
    return std::unexpected(
        info_failure(fmt::format("failed to write `{}`: {}", file, platform::format_error_chain(error))));
}

} // namespace

std::expected<model::InterchangeProjectInfoRaw, platform::ErrorPtr>
read_project_json_for_info(const model::LocalSrcProject& project) {
    return read_one(project, ".project.json", &model::ProjectFiles::first);
}

std::expected<model::InterchangeProjectMetadataRaw, platform::ErrorPtr>
read_meta_json_for_info(const model::LocalSrcProject& project) {
    return read_one(project, ".meta.json", &model::ProjectFiles::second);
}

std::expected<void, platform::ErrorPtr> write_project_json_for_info(const model::LocalSrcProject& project,
                                                                    const model::InterchangeProjectInfoRaw& info) {
    if (auto written = project::write_project_info_file(project.project_path, info, true); !written)
        return write_failure(".project.json", written.error());
    return {};
}

std::expected<void, platform::ErrorPtr> write_meta_json_for_info(const model::LocalSrcProject& project,
                                                                 const model::InterchangeProjectMetadataRaw& meta) {
    if (auto written = project::write_project_meta_file(project.project_path, meta, true); !written)
        return write_failure(".meta.json", written.error());
    return {};
}

} // namespace bundra::cli
