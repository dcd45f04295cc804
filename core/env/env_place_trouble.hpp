#pragma once

#include "core/env/env_metadata_read_error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::env {

// How out of a trouble of the environment's manifest: the environment directory `root` removed,
// the next sync makes it anew.
std::string remake_env_hint(std::string_view root);

// How the user gets out of a failure to open the project's environment, for one hint line under
// the failure's causes: a malformed `env.toml`, or what stands where the directory or its
// `env.toml` should be (a file, a pipe, a socket, a device, a link looping or leading to the wrong
// kind of thing). None where the failure tells it already (a link leading outside) or where the
// name is the right kind (a permission, a disk error). Nothing is opened: only the failed name's
// own kind is looked at.
std::optional<std::string> env_trouble_hint(const EnvMetadataReadError& error);

// How out where creating the environment at `path` met a symbolic link leading nowhere: `path`
// itself (the directory cannot be made through it) or its `env.toml` (the directory that holds it
// is refused as existing). None where neither is such a link. Nothing is opened.
std::optional<std::string> dangling_env_link_hint(std::string_view path);

} // namespace bundra::env
