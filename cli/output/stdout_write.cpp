/*
 * Redacts a text and writes it to standard output with raw system calls, leaving any styles in
 * place.
 */
#include "cli/output/stdout_write.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/error/io_error.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace bundra::cli {

void write_stdout_all(std::string_view unredacted) {
    const std::string shown = platform::url::redact_userinfo_in_text(unredacted);
    std::string_view text = shown;
    // The raw writes below bypass stdio, so whatever it still buffers has to go out first or it
    // would appear after this text.
    std::fflush(stdout);
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // Reached only if SIGPIPE has not already ended the process, which is its default
            // action.
            if (errno == EPIPE) return;
            throw platform::InternalError(
                fmt::format("failed printing to stdout: {}", platform::IoError::last_os_error().to_string()));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace bundra::cli
