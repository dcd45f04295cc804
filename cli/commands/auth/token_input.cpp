/*
 * Reads a token either from piped standard input or from a prompt on the controlling terminal.
 * Both paths share one read loop, which runs to the end of the stream or to the first line feed,
 * and both strip one line ending from the result. The prompt path also switches terminal echo off
 * while it reads and restores the saved settings before it closes the terminal.
 */
#include "cli/commands/auth/token_input.hpp"

#include "platform/error/io_error.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/text/utf8.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace bundra::cli {

namespace {

platform::ErrorPtr io_error(const platform::IoError& error) {
    return platform::make_error<platform::MessageError>(error.to_string());
}

platform::ErrorPtr last_os_error() { return io_error(platform::IoError::last_os_error()); }

// Reads `fd` to its end, or up to the first line feed when `one_line`.
std::expected<std::string, platform::ErrorPtr> read_fd(int fd, bool one_line) {
    std::string text;
    char buffer[4096];
    while (true) {
        // One byte at a time in line mode, so that nothing after the line feed is taken from the
        // descriptor.
        const ssize_t got = ::read(fd, buffer, one_line ? 1 : sizeof buffer);
        // A signal that interrupts the read is retried, unless the user asked to stop; then the
        // EINTR falls through and is returned as an error.
        if (got < 0 && errno == EINTR && !platform::interrupt::interrupt_requested()) continue;
        if (got < 0) return std::unexpected(last_os_error());
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (one_line && text.back() == '\n') break;
        // A token is a few kilobytes at most; refuse to hold an endless stream.
        if (text.size() > 1024 * 1024)
            return std::unexpected(
                io_error(platform::IoError::with_message(platform::ErrorKind::InvalidData, "input longer than 1 MiB")));
    }
    return text;
}

// Echo off on the terminal for as long as the value lives.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the line feed, so the cursor leaves the prompt line when the user
        // presses Enter.
        quiet.c_lflag |= ECHONL;
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        // Restores only what was really changed; without a successful switch there is nothing to
        // undo.
        if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

} // namespace

std::string strip_one_line_ending(std::string text) {
    if (!text.ends_with('\n')) return text;
    text.pop_back();
    if (text.ends_with('\r')) text.pop_back();
    return text;
}

std::expected<std::string, platform::ErrorPtr> read_token_from_stdin() {
    auto text = read_fd(STDIN_FILENO, false);
    if (text && !platform::text::is_valid_utf8(*text))
        text = std::unexpected(io_error(
            platform::IoError::with_message(platform::ErrorKind::InvalidData, "stream did not contain valid UTF-8")));
    if (!text) return command_failure("could not read the token from stdin", text.error());
    std::string token = strip_one_line_ending(std::move(*text));
    // Runs after the final line ending is gone: `tok\r\n` passes as `tok`, while `a\nb\n` is
    // refused, and so is `tok\r`, whose carriage return has no line feed after it.
    if (token.find_first_of("\r\n") != std::string::npos)
        return command_failure("the token read from stdin holds a line break; nothing was stored");
    return token;
}

std::expected<std::string, platform::ErrorPtr> read_token_from_prompt(std::string_view prompt) {
    if (::isatty(STDIN_FILENO) != 1) return command_failure("no terminal for prompt; pass the token with `--token-stdin`");
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return command_failure("could not read the token from the terminal", last_os_error());
    std::expected<std::string, platform::ErrorPtr> read = std::string();
    {
        const std::string shown = std::string(prompt) + " ";
        if (::write(tty, shown.data(), shown.size()) < 0) read = std::unexpected(last_os_error());
        // Lives only in this block, so its destructor restores the terminal while `tty` is still
        // open. Switching echo off also discards input typed before this point.
        EchoOff echo_off(tty);
        if (read) read = read_fd(tty, true);
    }
    ::close(tty);
    if (!read) return command_failure("could not read the token from the terminal", read.error());
    return strip_one_line_ending(std::move(*read));
}

} // namespace bundra::cli
