/*
 * Writes a whole text to standard error with raw `write` calls, resuming after short or
 * interrupted writes and dropping the rest on other failures.
 */
#include "bundra/commands/stderr_write.hpp"

#include <cerrno>
#include <unistd.h>

namespace bundra::cli {

void write_stderr_all(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace bundra::cli
