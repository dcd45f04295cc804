#include "core/env/env_put_project.hpp"

#include "core/env/entry_replace_refusal.hpp"
#include "core/env/env_entry_descent.hpp"
#include "core/env/env_entry_dir_check.hpp"
#include "core/env/env_entry_dir_name.hpp"
#include "core/env/env_entry_for_project.hpp"
#include "core/env/env_lib_placement.hpp"
#include "core/env/env_stage.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/env/installed_files_flush.hpp"
#include "core/env/local_env_error.hpp"
#include "core/project/copy_project_tree.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/held_dir.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/iri/iri.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>
#include <unistd.h>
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

std::optional<std::string> replace_refusal(const LocalDirectoryEnvironment& env, const EnvProject& entry) {
    if (entry.editable) return "the entry is an editable project";
    if (entry.workspace) return "the entry is a workspace project";
    if (const auto reason = env_entry_dir_refusal(env.root, entry.path)) return std::string(*reason);
    return std::nullopt;
}

// Where a put's files go first, and what fills that directory.
struct PutCopy {
    const ProjectCopyDir& dir;
    const CopyIntoDir& fill;
};

std::expected<void, EnvPutError> copy_into(const PutCopy& copy) {
    if (auto copied = copy.fill(copy.dir.dir); !copied)
        return std::unexpected(EnvPutError(EnvPutError::Callback{std::move(copied.error())}));
    return {};
}

std::unexpected<EnvPutError> move_failure(project::CopyProjectTreeFailure failure) {
    return write_failure(LocalEnvError(LocalEnvError::TryMove(std::move(failure))));
}

// The directory that holds the entry at `relative` (below the environment, its names checked by
// `env_entry_dir_refusal`), reached from the held environment directory without following a link.
std::expected<platform::fs::HeldDir, EnvPutError> held_entry_parent(EnvManifestStage& stage, std::string_view relative) {
    auto env_dir = hold_env_dir(stage.env());
    if (!env_dir) return io_failure(std::move(env_dir.error()));
    std::vector<std::string> names;
    for (const auto& component : platform::fs::components(relative))
        names.emplace_back(component.text);
    if (!names.empty()) names.pop_back();
    auto parent = descend_env_entry_path(**env_dir, names);
    if (!parent) return io_failure(FsIoError(FsIoError::Kind::OpenFile, parent.error().path, parent.error().error));
    std::string path = platform::fs::join(stage.env().root, platform::fs::parent(relative).value_or(""));
    return platform::fs::BeneathWalk::hold(std::move(*parent), std::move(path));
}

// The copy replaces whatever is at `relative` (below the environment) as a whole, so no file of
// an earlier copy survives. It is placed through a held directory, so the directory checked is
// the one written: `lib` for an entry directly in it, else the entry's parent reached from the
// held environment directory. Only a copy on another device moves by path.
std::expected<void, EnvPutError> move_into_place(EnvManifestStage& stage, const ProjectCopyDir& copy,
                                                 std::string_view relative) {
    const LocalDirectoryEnvironment& env = stage.env();
    const auto components = platform::fs::components(relative);
    if (components.empty()) return io_failure(FsIoError(FsIoError::Kind::Move, copy.dir, env.root,
                                                        platform::IoError::from_errno(EINVAL)));
    std::optional<platform::fs::HeldDir> entry_parent;
    const platform::fs::HeldDir* parent = nullptr;
    if (components.size() == 2 && components.front().text == "lib") {
        auto lib = stage.held_lib();
        if (!lib) return io_failure(std::move(lib.error()));
        parent = *lib;
    } else {
        auto held = held_entry_parent(stage, relative);
        if (!held) return std::unexpected(std::move(held.error()));
        parent = &entry_parent.emplace(std::move(*held));
    }
    auto placed = place_copy_in_lib(*parent, copy, components.back().text);
    if (!placed) return move_failure(std::move(placed.error()));
    if (!*placed) {
        if (auto moved = project::copy_project_tree({{copy.dir, platform::fs::join(env.root, relative)}}); !moved)
            return move_failure(std::move(moved.error()));
    }
    stage.placed({std::string(relative), !*placed});
    return {};
}

// The copy replaces the entry's directory only once `env.toml` no longer names the entry, so an
// interrupted replacement never leaves it naming a directory that is half old, half new.
PutResult replace_entry(EnvManifestStage& stage, std::size_t position, EnvPutEntry put, const PutCopy& copy) {
    const LocalDirectoryEnvironment& env = stage.env();
    const EnvProject& found = stage.entries()[position];
    if (auto reason = replace_refusal(env, found)) {
        return std::unexpected(EnvPutError(EnvPutError::Write{platform::make_error<EntryReplaceRefusal>(
            std::string(put.iri), found.version, found.path, std::move(*reason))}));
    }
    if (auto copied = copy_into(copy); !copied) return std::unexpected(std::move(copied.error()));
    if (auto released = stage.release({&position, 1}); !released) return io_failure(std::move(released.error()));
    const std::string dir = platform::fs::join(env.root, found.path);
    if (auto moved = move_into_place(stage, copy.dir, found.path); !moved) {
        stage.keep(position); // the move was undone
        return std::unexpected(std::move(moved.error()));
    }

    auto installed = project::LocalSrcProject::at(dir);
    auto files = installed.read_project();
    // On failure the entry's record no longer describes its directory, so the entry goes.
    if (!files) {
        stage.drop(position);
        return write_failure(LocalEnvError(files.error()));
    }
    auto& info = files->first;
    if (!info) {
        stage.drop(position);
        return write_failure(LocalEnvError(LocalEnvError::MissingInfoMeta{}));
    }

    EnvProject& entry = stage.update(position);
    entry.publisher = std::move(info->publisher);
    entry.name = std::move(info->name);
    entry.version = std::move(info->version);
    entry.usages.clear();
    for (const auto& usage : info->usage)
        if (auto usage_iri = usage_env_iri(usage)) entry.usages.push_back(std::move(*usage_iri));
    entry.checksum = std::move(put.checksum);
    stage.keep(position);
    return installed;
}

// An added copy whose `.project.json` states the version of an entry that already carries the
// IRI joins that entry.
PutResult add_entry(EnvManifestStage& stage, EnvPutEntry put, const PutCopy& copy) {
    if (auto copied = copy_into(copy); !copied) return std::unexpected(std::move(copied.error()));
    auto parsed = platform::iri::Iri::parse(put.iri);
    if (!parsed)
        return std::unexpected(EnvPutError(EnvPutError::IriParse{std::string(put.iri), std::move(parsed.error())}));
    std::string relative = env_project_dir_name([&stage](std::string_view name) { return stage.lib_name_taken(name); },
                                                *parsed, put.version);
    if (auto lib = stage.held_lib(); !lib) return io_failure(std::move(lib.error()));
    const std::string dir = platform::fs::join(stage.env().root, relative);
    if (auto moved = move_into_place(stage, copy.dir, relative); !moved)
        return std::unexpected(std::move(moved.error()));

    auto installed = project::LocalSrcProject::at(dir);
    installed.nominal_path = std::move(relative);
    auto entry = copy.dir.records ? std::expected<EnvProject, LocalEnvError>(*copy.dir.records)
                                  : read_env_entry_of_project(installed, std::nullopt);
    if (!entry) return write_failure(std::move(entry.error()));
    entry->path = *installed.nominal_path;
    entry->checksum = std::move(put.checksum);
    const std::vector<std::string> identifiers{std::string(put.iri)};
    if (const auto existing = stage.find(put.iri, entry->version)) {
        stage.add_identifiers(*existing, identifiers);
    } else {
        entry->identifiers = platform::text::PackedTexts(identifiers);
        stage.append(std::move(*entry));
    }
    return installed;
}

} // namespace

PutResult env_put_project_files(EnvManifestStage& stage, EnvPutEntry entry, const CopyIntoDir& copy) {
    auto copy_dir = make_project_copy_dir();
    if (!copy_dir) return std::unexpected(std::move(copy_dir.error()));
    return env_put_copied_files(stage, std::move(entry), *copy_dir, copy);
}

PutResult env_put_copied_files(EnvManifestStage& stage, EnvPutEntry entry, const ProjectCopyDir& copy_dir,
                               const CopyIntoDir& copy) {
    // Once `lib` is held, what it was checked to be is where the copies go.
    if (!stage.holds_lib())
        if (auto confined = env_lib_dir_confined(stage.env()); !confined)
            return io_failure(std::move(confined.error()));
    if (const auto same = stage.find(entry.iri, entry.version))
        return replace_entry(stage, *same, std::move(entry), {copy_dir, copy});
    return add_entry(stage, std::move(entry), {copy_dir, copy});
}

PutResult env_put_project_files(LocalDirectoryEnvironment& env, EnvPutEntry entry, const CopyIntoDir& copy) {
    const auto staged = open_env_stage(env);
    EnvManifestStage stage(env);
    auto installed = env_put_project_files(stage, std::move(entry), copy);
    if (!installed) {
        stage.settle();
        return installed;
    }
    if (auto flushed = flush_installed_files(stage); !flushed) return io_failure(std::move(flushed.error()));
    if (auto written = stage.commit(); !written) return io_failure(std::move(written.error()));
    return installed;
}

} // namespace bundra::env
