/*
 * Runs a function in a forked child and carries its string back over a pipe. The child drops root
 * first, runs the function, writes the result and exits. The parent reads to end of file, then
 * collects the exit status that decides whether the text counts.
 */
#include "tests/support/unprivileged_child.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace quarve::test {
namespace {

bool drop_privileges() {
    // Groups are changed before the user id, because a process that is no longer root may not
    // change them.
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                                ::setresuid(65534, 65534, 65534) == 0);
}

void write_all(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t written = ::write(fd, text.data() + at, text.size() - at);
        if (written <= 0) ::_exit(3);
        at += static_cast<std::size_t>(written);
    }
}

} // namespace

std::optional<std::string> output_of_unprivileged(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (!drop_privileges()) ::_exit(2);
        write_all(pipe_fds[1], body());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string all;
    char buffer[4096];
    // Reading comes before waitpid: a child with more output than the pipe holds would otherwise
    // block, and the parent would wait for it.
    for (ssize_t count; (count = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<std::size_t>(count));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return all;
}

} // namespace quarve::test
