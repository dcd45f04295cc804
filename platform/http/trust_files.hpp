#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http::detail {

// The certificate files of a trust store, read so that nothing named there can make a command
// wait: a name that leads to a pipe, a socket or a device (which an ordinary open would wait on,
// past Ctrl-C) is passed over as if it were absent, as is one that cannot be read.

// The contents of `path` when it leads to a regular file, else nothing.
std::optional<std::string> read_trust_file(std::string_view path);

// Calls `take` with the contents of each regular file in the directory `path` that is named as a
// hashed certificate directory names its entries (`<8 hex digits>.<n>`, and `.r<n>` for
// revocation lists); nothing when `path` is not a directory.
void read_hashed_trust_directory(std::string_view path, const std::function<void(std::string_view)>& take);

// Whether `name` is an entry name of a hashed certificate directory.
bool is_hashed_trust_name(std::string_view name);

} // namespace platform::http::detail
