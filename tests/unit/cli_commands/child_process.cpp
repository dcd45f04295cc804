/*
 * Forks, runs a function in the child with standard error sent into a pipe, and gathers the text
 * and the exit code or signal in the parent. The pipe is drained before waiting, so long output
 * cannot block the child.
 */
#include "child_process.hpp"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace bundra::cli::testing {

ChildOutcome run_in_child(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        body();
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    // Zero means that all write ends are closed, and it alone ends the loop.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) outcome.stderr_text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

} // namespace bundra::cli::testing
