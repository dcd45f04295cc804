#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http::detail {

// The certificate files of a trust store, read so that nothing named there can make a command
// wait: a name that leads to a pipe, a socket or a device (which an ordinary open would wait on,
// past Ctrl-C) is passed over, as is a file too large to be a bundle. Those are told to `skipped`
// with the reason, so that a user who named them learns why they added nothing; a name that leads
// nowhere or cannot be opened adds nothing silently, as with OpenSSL's own places.
using TrustFileSkipped = std::function<void(std::string_view path, std::string_view why)>;

// The contents of `path` when it leads to a regular file, else nothing.
std::optional<std::string> read_trust_file(std::string_view path, const TrustFileSkipped& skipped);

// Calls `take` with the contents of each regular file in the directory `path` that is named as a
// hashed certificate directory names its entries (`<8 hex digits>.<n>`, and `.r<n>` for
// revocation lists); nothing when `path` is not a directory.
void read_hashed_trust_directory(std::string_view path, const std::function<void(std::string_view)>& take,
                                 const TrustFileSkipped& skipped);

// Whether `name` is an entry name of a hashed certificate directory.
bool is_hashed_trust_name(std::string_view name);

} // namespace platform::http::detail
