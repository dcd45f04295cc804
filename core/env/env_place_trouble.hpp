#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <string_view>

namespace bundra::env {

// Which name of the environment failed to open: its directory (`.bundra`) or its `env.toml`.
enum class EnvPlace { Directory, Manifest };

// How out of a trouble of the environment's manifest (or of a malformed one), for its hint line:
// the environment directory `root` removed, the next sync makes it anew.
std::string remake_env_hint(std::string_view root);

// The failure `error` of opening the environment's `place` at `path` told so the user can act on
// it: what stands there instead (a file, a pipe, a socket, a device) or where a link there leads
// (nowhere, round a loop, to the wrong kind of thing), as a read's failure with a hint line on
// how out. A missing name or a failure of any other shape comes back unchanged. Nothing is opened:
// only the name's own kind and link text are looked at.
platform::fs::FsIoError explain_env_trouble(platform::fs::FsIoError error, std::string_view path, EnvPlace place);

} // namespace bundra::env
