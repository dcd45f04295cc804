#pragma once

#include "core/env/local_directory_env.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::env {

// The places the environment directory at `root` (and what is in it) may lead through symbolic
// links: the write roots of the project (or workspace) whose directory holds it.
std::vector<std::string> env_write_roots(std::string_view root);

// How out of a refusal of the environment's links, for its hint line.
inline constexpr std::string_view kEnvLinkWayOut = "remove the link or point it inside the project";

// The environment directory at `path`, held: opened from the directory holding it without
// following a link, a symbolic link there followed only where it stays inside the write roots of
// that directory; one leading elsewhere is refused naming the link and where it leads. With
// `make`, a missing directory is made there (a refusal is a write's); without, the refusal is a
// `ReadDir` failure with the hint `kEnvLinkWayOut`.
std::expected<platform::fs::HeldDir, platform::fs::FsIoError> hold_env_dir_at(std::string_view path, bool make);

// `env.held`, or the directory held afresh for one use where the caller held none.
std::expected<std::shared_ptr<const platform::fs::HeldDir>, platform::fs::FsIoError>
held_env_dir(const LocalDirectoryEnvironment& env);

// Holds the directory in `env.held`, unless held already: an operation holds it once and every
// later read, write and removal in it goes through that descriptor.
std::expected<const platform::fs::HeldDir*, platform::fs::FsIoError> hold_env_dir(LocalDirectoryEnvironment& env);

// The entry `name` of the held environment directory `dir` (at `root`), reached as the directory
// was: a directory held (made first with `make`) or a file open for reading (a refusal of the
// file is a read's, with the hint `kEnvLinkWayOut`).
std::expected<platform::fs::HeldDir, platform::fs::FsIoError>
hold_env_subdir(const platform::fs::HeldDir& dir, std::string_view root, std::string_view name, bool make);
std::expected<platform::fs::File, platform::fs::FsIoError>
open_env_file(const platform::fs::HeldDir& dir, std::string_view root, std::string_view name);

} // namespace bundra::env
