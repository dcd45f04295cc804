/*
 * Runs a small Python HTTP server as a child process for the lifetime of one object. The
 * constructor passes the directory, log path and header value as arguments, then blocks until the
 * child prints its port. The child serves until its standard input closes, which the destructor
 * brings about. Request paths travel back through a log file that the child appends to and
 * `requests` reads.
 */
#pragma once

// Serves the files of a directory over loopback HTTP, byte for byte (the scripted fixture sends
// text bodies only, and archives are binary), logging each request path. Given an Authorization
// value, it answers every request without exactly that header with a 401 error page.

#include "project_test_support.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <fmt/format.h>

#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace project_test {

// Port 0 lets the system pick a free port. It is printed with a flush because output to a pipe is
// buffered and the parent is waiting for it. Paths are logged before the header check, so refused
// requests appear too.
inline constexpr const char* file_server_script = R"PY(
import functools, http.server, sys, threading
root, log, authorization = sys.argv[1], sys.argv[2], sys.argv[3]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def admitted(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        if authorization and self.headers.get("Authorization") != authorization:
            self.send_error(401, "login required")
            return False
        return True
    def do_GET(self):
        if self.admitted():
            super().do_GET()
    def do_HEAD(self):
        if self.admitted():
            super().do_HEAD()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
)PY";

class FileServer {
public:
    explicit FileServer(std::string root, std::string authorization = {})
        : root_(std::move(root)), log_(platform::fs::join(dir_.path(), "log")) {
        // Creates the log up front, so `requests` works before the first request arrives.
        platform::fs::fs_write(log_, "").value();
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the write end of its own standard input, or it would never see
        // end of file there.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{test_python(), "-c", file_server_script, root_, log_, std::move(authorization)};
        // These pointers lead into the strings of `args`, which must stay unchanged until the
        // spawn call returns.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, test_python(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_fd_ = in[1];
        if (rc != 0) throw std::runtime_error("could not start the file server");
        std::string line;
        char c;
        // Reads up to the newline only: `40123\n` gives port 40123. If the child ends without
        // printing, the line is empty and `std::stoi` throws.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        port_ = std::stoi(line);
    }
    // The pipe is closed before the wait, because the child runs until that end of file.
    ~FileServer() {
        ::close(stdin_fd_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
    std::vector<std::string> requests() const {
        std::vector<std::string> paths;
        std::istringstream log(platform::fs::fs_read_to_string(log_).value());
        for (std::string line; std::getline(log, line);)
            paths.push_back(line);
        return paths;
    }

private:
    // Declared before `log_`, whose initialiser uses its path.
    platform::fs::TempDir dir_ = platform::fs::TempDir::create().value();
    std::string root_;
    std::string log_;
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
};

} // namespace project_test
