/*
 * Starts a program with both output streams on pipes, collects them until they close, then waits
 * for it to exit. A stop request is checked before the start and on each round of reading; it cuts
 * the reading short, after which the process tree is killed and the program still reaped.
 */
#include "platform/process/subprocess.hpp"

#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupt_wake.hpp"
#include "platform/process/process_tree_kill.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {
namespace {

std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t eq = text.find('=');
        // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c"; an entry
        // without '=' is dropped.
        if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [name, value] : extra)
        values[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : values)
        out.push_back(name + "=" + value);
    return out;
}

// The pointers refer into `texts`, which must outlive them and stay unmodified. The closing null
// marks the end of the list for the spawn call.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Reads both pipes until they close, without letting either fill up. False when a stop came
// first; the pipes are closed either way.
bool drain(int out_fd, int err_fd, ProcessOutput& output) {
    // poll skips an entry whose descriptor is -1, so a stop without one needs no other layout.
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {platform::interrupt::stop_wake_fd(), POLLIN, 0}};
    std::string* sinks[2] = {&output.out, &output.err};
    int open_count = 2;
    char buffer[8192];
    while (open_count > 0) {
        // Tested before each poll, so a wake through the third descriptor ends the loop on the
        // next round.
        if (platform::interrupt::interrupt_requested()) break;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up is also answered with a read, because data may still be buffered; the pipe
            // counts as closed once read returns 0 or a real error.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) ::close(fds[i].fd);
    // Also false when poll itself failed, so the caller checks the stop flag as well.
    return open_count == 0;
}

IoError interrupted_wait() { return IoError::with_message(ErrorKind::Interrupted, "interrupted"); }

} // namespace

std::expected<ProcessOutput, IoError> run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (platform::interrupt::interrupt_requested()) return std::unexpected(interrupted_wait());
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends out of the child; the copies made by dup2 at 1 and 2 lack
    // that flag and survive.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(IoError::last_os_error());
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        // Saved first, since the closes below may overwrite errno.
        const IoError error = IoError::last_os_error();
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return std::unexpected(error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (options.working_dir) posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());

    std::vector<std::string> args = argv;
    std::vector<std::string> env = merged_environment(options.env);
    auto c_args = c_strings(args);
    auto c_env = c_strings(env);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, c_args[0], &actions, nullptr, c_args.data(), c_env.data());
    // The parent's write ends are closed before reading: while one stays open, the pipes never
    // report end of file and drain would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        // posix_spawnp returns its error code rather than setting errno.
        return std::unexpected(IoError::from_errno(rc));
    }
    ProcessOutput output;
    const bool interrupted = !drain(out_pipe[0], err_pipe[0], output) && platform::interrupt::interrupt_requested();
    // Killed rather than asked, helpers and all: nothing it does may outlast the command.
    if (interrupted) kill_process_tree(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (interrupted) return std::unexpected(interrupted_wait());
    output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

} // namespace platform::process
