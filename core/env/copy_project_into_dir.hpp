#pragma once

#include "core/env/archive_members_copy.hpp"
#include "core/env/copy_project_file.hpp"
#include "core/env/env_put_error.hpp"
#include "core/env/meta_checksum_paths.hpp"
#include "core/env/project_dir_writer.hpp"
#include "core/project/kpar_member_extraction.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/project_record_writers.hpp"
#include "platform/error/error.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupted_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace bundra::env {

namespace detail {

// The reason a project without one of its records cannot be copied; nothing when both are there.
std::optional<std::string_view> incomplete_project_text(bool has_info, bool has_meta);

// Debug records for a file the copy may go without: the error, then one record per cause.
void log_unreadable_project_file(std::string_view path, const platform::Error& error);

// `LICENSES/{name}.txt` for each licence and exception the expression names, each once in the
// order of the text; none, after a debug record, when the text is no strict SPDX expression.
std::vector<std::string> license_text_paths(std::string_view license);

template <class Failure>
CopyProjectError project_read_error(Failure&& failure) {
    using T = std::remove_cvref_t<Failure>;
    return CopyProjectError(CopyProjectError::ProjectRead{platform::make_error<T>(std::forward<Failure>(failure))});
}

inline CopyProjectError env_write_error(model::ProjectError error) {
    return CopyProjectError(CopyProjectError::EnvWrite{std::move(error)});
}

// Streams a listed source straight into its file through `writer`, for projects that hand out
// a source's bytes without a reader (an archive's members are not extracted first).
template <class P>
std::expected<void, CopyProjectError> stream_project_file(const P& project, ProjectDirWriter& writer,
                                                          std::string_view path) {
    auto created = writer.create(path);
    if (!created) return std::unexpected(env_write_error(project_write_error(std::move(created.error()))));
    auto& [file, host_path] = *created;
    std::optional<platform::IoError> write_error;
    auto streamed = project.stream_source(path, [&](std::string_view chunk) {
        if (auto written = file.write_all(chunk); !written) write_error = written.error();
        return !write_error;
    });
    if (write_error)
        return std::unexpected(env_write_error(project_write_error(project::ProjectError(project::ProjectError::Io{
            platform::fs::FsIoError(platform::fs::FsIoError::Kind::WriteFile, host_path, *write_error)}))));
    if (!streamed) return std::unexpected(project_read_error(std::move(streamed.error())));
    file.start_writeback();
    return {};
}

template <class P>
concept StreamsSources = requires(const P& project, std::string_view path, const project::MemberSink& sink) {
    { project.streams_sources() } -> std::same_as<bool>;
    project.stream_source(path, sink);
};

} // namespace detail

// What the copy reads of a project: both records in one operation, and one source at a time.
// Every `ProjectReader` offers it, and so does a project opened from a lockfile source.
template <class P>
concept CopySource = requires(const P& project, std::string_view path) {
    { project.read_project() } -> project::ResultOf<model::ProjectFiles>;
    { project.read_source(path) } -> project::SourceResult;
};

// Puts a project of any kind into the existing directory `target_dir` in the layout of a source
// directory: `.project.json` and `.meta.json` written anew from the records, every source file
// `.meta.json` names, and `README.md` and the licence texts under `LICENSES/` where the project
// has them. Each file is streamed through one buffer, or straight from an archive's member. A
// project without one of its records, or whose archive fails its check, is refused before anything
// is written; any other failure stops the copy and leaves what was written for the caller to
// clear. Files already in the directory that the copy does not write stay. A project's
// `README.md` or licence text that cannot be read is skipped after debug records, as is a
// `license` value that does not parse. The records are flushed to the disk as a user's files are,
// unless `flush` says the directory is a private copy put in place as a whole later.
template <CopySource P>
std::expected<void, CopyProjectError>
copy_project_into_dir(const P& project, std::string_view target_dir,
                      project::ProjectFileFlush flush = project::ProjectFileFlush::Flushed) {
    using detail::env_write_error;
    using detail::project_read_error;

    auto files = project.read_project();
    if (!files) return std::unexpected(project_read_error(std::move(files.error())));
    const auto& [info, meta] = *files;
    if (const auto missing = detail::incomplete_project_text(info.has_value(), meta.has_value()))
        return std::unexpected(CopyProjectError(CopyProjectError::IncompleteSource{std::string(*missing)}));
    // A kind whose records come apart from its archive (an index version) has the archive checked
    // first: a project listing no source would otherwise be installed without it ever being read.
    if constexpr (requires { project.verify_archive(); }) {
        if (auto verified = project.verify_archive(); !verified)
            return std::unexpected(project_read_error(std::move(verified.error())));
    }

    if (auto written = project::write_project_info_file(target_dir, *info, true, flush); !written)
        return std::unexpected(env_write_error(std::move(written.error())));
    if (auto written = project::write_project_meta_file(target_dir, *meta, true, flush); !written)
        return std::unexpected(env_write_error(std::move(written.error())));

    ProjectDirWriter writer{std::string(target_dir)};
    std::vector<std::string> paths = meta_checksum_paths(*meta);
    if constexpr (requires { project.opened_kpar_archive(); }) {
        // Opened by the records' read above.
        const project::KparArchive* archive = project.opened_kpar_archive();
        if (archive && copy_archive_members_split(*archive, writer, paths)) paths.clear();
    }
    for (const auto& path : paths) {
        if (platform::interrupt::interrupt_requested())
            return std::unexpected(project_read_error(platform::interrupt::InterruptedError()));
        if constexpr (detail::StreamsSources<P>) {
            if (project.streams_sources()) {
                if (auto streamed = detail::stream_project_file(project, writer, path); !streamed) return streamed;
                continue;
            }
        }
        auto reader = project.read_source(path);
        if (!reader) return std::unexpected(project_read_error(std::move(reader.error())));
        if (auto copied = copy_project_file(target_dir, path, *reader); !copied)
            return std::unexpected(env_write_error(std::move(copied.error())));
    }

    const auto copy_if_readable = [&](std::string_view path) -> std::expected<void, CopyProjectError> {
        auto reader = project.read_source(path);
        if (!reader) {
            detail::log_unreadable_project_file(path, reader.error());
            return {};
        }
        if (auto copied = copy_project_file(target_dir, path, *reader); !copied)
            return std::unexpected(env_write_error(std::move(copied.error())));
        return {};
    };
    if (auto readme = copy_if_readable("README.md"); !readme) return readme;
    if (info->license) {
        for (const auto& path : detail::license_text_paths(*info->license)) {
            if (auto text = copy_if_readable(path); !text) return text;
        }
    }
    return {};
}

} // namespace bundra::env
