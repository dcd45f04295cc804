/*
 * Prints a command result with raw writes: redact first, strip the styles if colour is not wanted,
 * then loop until the last byte is taken.
 */
#include "cli/output/stdout_print.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/error/io_error.hpp"
#include "platform/log/style.hpp"
#include "platform/url/redact.hpp"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace bundra::cli {

void print_stdout(std::string_view unredacted) {
    std::string shown = platform::url::redact_userinfo_in_text(unredacted);
    // The colour-aware stream: styles reach standard output only when it wants colour.
    if (!platform::log::use_colour(STDOUT_FILENO, platform::log::color_choice_from_env()))
        shown = platform::log::strip_styles(shown);
    std::string_view text = shown;
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // The reader has gone, as can happen with a pipe into `head`, so the rest is dropped
        // without an error.
        if (written < 0 && errno == EPIPE) return;
        if (written < 0)
            throw platform::InternalError("failed printing to stdout: " +
                                          platform::IoError::last_os_error().to_string());
        // A write may take only part of the text: 4 of 10 bytes leaves the last 6 for the next
        // round.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace bundra::cli
