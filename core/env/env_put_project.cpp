#include "core/env/env_put_project.hpp"

#include "core/env/entry_replace_refusal.hpp"
#include "core/env/env_entry_dir_check.hpp"
#include "core/env/env_entry_dir_name.hpp"
#include "core/env/env_entry_for_project.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/local_env_error.hpp"
#include "core/project/copy_project_tree.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/iri/iri.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;
using PutResult = std::expected<project::LocalSrcProject, EnvPutError>;

std::unexpected<EnvPutError> write_failure(LocalEnvError error) {
    return std::unexpected(EnvPutError(EnvPutError::Write{platform::make_error<LocalEnvError>(std::move(error))}));
}

std::unexpected<EnvPutError> io_failure(FsIoError error) {
    return write_failure(LocalEnvError(LocalEnvError::Io{std::move(error)}));
}

bool carries(const EnvProject& entry, std::string_view iri) {
    return std::ranges::find(entry.identifiers, iri) != entry.identifiers.end();
}

std::optional<std::string> replace_refusal(const LocalDirectoryEnvironment& env, const EnvProject& entry) {
    if (entry.editable) return "the entry is an editable project";
    if (entry.workspace) return "the entry is a workspace project";
    if (const auto reason = env_entry_dir_refusal(env.root, entry.path)) return std::string(*reason);
    return std::nullopt;
}

std::expected<void, EnvPutError> copy_into(const CopyIntoDir& copy, const std::string& dir) {
    if (auto copied = copy(dir); !copied)
        return std::unexpected(EnvPutError(EnvPutError::Callback{std::move(copied.error())}));
    return {};
}

// The copy replaces whatever is at `dir` as a whole, so no file of an earlier copy survives.
std::expected<void, EnvPutError> move_into_place(const std::string& copy_dir, const std::string& dir) {
    if (auto moved = project::copy_project_tree({{copy_dir, dir}}); !moved)
        return write_failure(LocalEnvError(LocalEnvError::TryMove(std::move(moved.error()))));
    return {};
}

PutResult replace_entry(LocalDirectoryEnvironment& env, std::size_t position, std::string_view iri,
                        std::optional<EnvProjectChecksum> checksum, const std::string& copy_dir,
                        const CopyIntoDir& copy) {
    const EnvProject& found = env.manifest.project[position];
    if (auto reason = replace_refusal(env, found)) {
        return std::unexpected(EnvPutError(EnvPutError::Write{platform::make_error<EntryReplaceRefusal>(
            std::string(iri), found.version, found.path, std::move(*reason))}));
    }
    if (auto copied = copy_into(copy, copy_dir); !copied) return std::unexpected(std::move(copied.error()));
    const std::string dir = platform::fs::join(env.root, found.path);
    if (auto moved = move_into_place(copy_dir, dir); !moved) return std::unexpected(std::move(moved.error()));

    auto installed = project::LocalSrcProject::at(dir);
    auto files = installed.read_project();
    if (!files) return write_failure(LocalEnvError(files.error()));
    auto& info = files->first;
    if (!info) return write_failure(LocalEnvError(LocalEnvError::MissingInfoMeta{}));

    EnvProject& entry = env.manifest.project[position];
    entry.publisher = std::move(info->publisher);
    entry.name = std::move(info->name);
    entry.version = std::move(info->version);
    entry.usages.clear();
    for (const auto& usage : info->usage)
        if (auto usage_iri = usage_env_iri(usage)) entry.usages.push_back(std::move(*usage_iri));
    entry.checksum = std::move(checksum);
    return installed;
}

PutResult add_entry(LocalDirectoryEnvironment& env, std::string_view iri, std::string_view version,
                    std::optional<EnvProjectChecksum> checksum, const std::string& copy_dir, const CopyIntoDir& copy) {
    if (auto copied = copy_into(copy, copy_dir); !copied) return std::unexpected(std::move(copied.error()));
    auto parsed = platform::iri::Iri::parse(iri);
    if (!parsed)
        return std::unexpected(EnvPutError(EnvPutError::IriParse{std::string(iri), std::move(parsed.error())}));
    std::string relative = env_project_dir_name(env.manifest.project, *parsed, version);
    if (auto lib = ensure_env_lib_dir(env); !lib) return io_failure(std::move(lib.error()));
    const std::string dir = platform::fs::join(env.root, relative);
    if (auto moved = move_into_place(copy_dir, dir); !moved) return std::unexpected(std::move(moved.error()));

    auto installed = project::LocalSrcProject::at(dir);
    installed.nominal_path = std::move(relative);
    if (auto added = env_entry_for_project(env.manifest, {std::string(iri)}, installed, std::move(checksum)); !added)
        return write_failure(std::move(added.error()));
    return installed;
}

} // namespace

PutResult env_put_project_files(LocalDirectoryEnvironment& env, std::string_view iri, std::string_view version,
                                std::optional<EnvProjectChecksum> checksum, const CopyIntoDir& copy) {
    auto temp = platform::fs::TempDir::create();
    if (!temp) return io_failure(std::move(temp.error()));
    // The copy becomes the entry's directory, so it is made with the usual mode rather than as
    // the private temporary directory itself.
    const std::string copy_dir = platform::fs::join(temp->path(), "project");
    if (auto made = platform::fs::fs_create_dir(copy_dir); !made) return io_failure(std::move(made.error()));

    const auto& entries = env.manifest.project;
    const auto same = std::ranges::find_if(
        entries, [&](const EnvProject& entry) { return entry.version == version && carries(entry, iri); });
    auto installed = same != entries.end() ? replace_entry(env, static_cast<std::size_t>(same - entries.begin()), iri,
                                                           std::move(checksum), copy_dir, copy)
                                           : add_entry(env, iri, version, std::move(checksum), copy_dir, copy);
    if (!installed) return installed;
    if (auto written = write_env_toml_file(env); !written) return io_failure(std::move(written.error()));
    return installed;
}

std::expected<void, FsIoError> ensure_env_lib_dir(const LocalDirectoryEnvironment& env) {
    auto made = platform::fs::fs_create_dir(platform::fs::join(env.root, "lib"));
    if (!made && made.error().error().kind() != platform::ErrorKind::AlreadyExists) return made;
    return {};
}

} // namespace bundra::env
