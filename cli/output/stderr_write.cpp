/*
 * Redacts a text and writes it to standard error with raw system calls, dropping it whole if
 * redaction throws.
 */
#include "cli/output/stderr_write.hpp"

#include "platform/url/redact.hpp"

#include <cerrno>
#include <unistd.h>

namespace bundra::cli {

void write_stderr_all(std::string_view unredacted) noexcept {
    std::string shown;
    try {
        shown = platform::url::redact_userinfo_in_text(unredacted);
    } catch (...) {
        return; // out of memory: better nothing than a URL's password
    }
    std::string_view text = shown;
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // Zero ends the loop too, since repeating a write that takes nothing might never finish.
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace bundra::cli
