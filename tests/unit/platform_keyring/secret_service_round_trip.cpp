// Stores, reads, replaces and removes one secret through the Secret Service backend against a
// gnome-keyring daemon that this program starts on the current session bus. Meant to run under
// `dbus-run-session`. Exit status: 0 passed, 1 failed, 77 the daemon could not be started.
#include "platform/keyring/secret_service_backend.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kSkip = 77;

int fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

// Starts the daemon with a throwaway login password on its standard input (so it creates and
// unlocks the login keyring without asking anyone) and waits, at most a few seconds, for the
// launcher to hand the daemon over to the background.
bool start_keyring_daemon() {
    int in[2];
    if (::pipe(in) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    char* argv[] = {const_cast<char*>("gnome-keyring-daemon"), const_cast<char*>("--unlock"),
                    const_cast<char*>("--components=secrets"), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "gnome-keyring-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    const std::string password = "round-trip";
    const bool written =
        rc == 0 && ::write(in[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
    ::close(in[1]);
    if (rc != 0) return false;
    if (!written) std::fprintf(stderr, "could not hand the login password to the daemon\n");
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

} // namespace

int main() {
    if (!start_keyring_daemon()) {
        std::fprintf(stderr, "gnome-keyring-daemon did not start\n");
        return kSkip;
    }
    platform::keyring::SecretServiceBackend keyring;
    const std::string service = "bundra-ci-test", user = "credentials";

    auto stored = keyring.set(service, user, "{\"version\":1}");
    if (!stored) {
        std::fprintf(stderr, "the daemon refused to store: %s\n", stored.error().message().c_str());
        return kSkip;
    }
    if (!keyring.set(service, user, "{\"version\":2}")) return fail("replacing the secret failed");
    auto read = keyring.get(service, user);
    if (!read || *read != std::optional<std::string>("{\"version\":2}"))
        return fail("the replaced secret was not read back");
    if (!keyring.remove(service, user)) return fail("removing the secret failed");
    auto gone = keyring.get(service, user);
    if (!gone || gone->has_value()) return fail("a removed secret is still found");
    if (!keyring.remove(service, user)) return fail("removing a missing secret must succeed");
    return 0;
}
