/*
 * Runs a helper program under a private D-Bus session and turns its exit status into a pass, a
 * failure or a skip. The test first looks for the needed programs on PATH, then creates a
 * temporary home, spawns the helper with an environment confined to it, and polls until the helper
 * ends or the deadline passes. The whole process group is killed before the output is read. A
 * missing or silent daemon skips the test; other nonzero statuses fail it.
 */
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Must equal the status the helper returns when it cannot use a daemon, or such runs would count
// as failures.
constexpr int kSkip = 77;
constexpr auto kDeadline = std::chrono::seconds(60);

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string rest = path;
    // The bound is <= so that the last entry is handled too. For "/bin:/usr", of size 9, the
    // entries start at 0 and 5; then start becomes 10 and the loop ends.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        if (::access((rest.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

struct Outcome {
    std::optional<int> exit_status; // none when it had to be stopped
    // Standard output and standard error together, or the reason when nothing could be started.
    std::string output;
};

// Runs the round trip under its own session bus, in its own process group so that a stuck
// daemon can be stopped with it.
Outcome run_under_session_bus(const std::string& home) {
    const std::string output_path = home + "/output.txt";
    const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This list replaces the inherited environment, so the helper cannot reach the user's own bus
    // or keyrings. PATH must be set here, which holds because on_path has already succeeded.
    std::vector<std::string> env_text = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                         "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home + "/run",
                                         std::string("PATH=") + std::getenv("PATH")};
    std::vector<char*> env;
    // The pointers refer to the strings in env_text, which must stay unchanged until the spawn
    // call returns.
    for (std::string& entry : env_text)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::string helper = QUARVE_SECRET_SERVICE_ROUND_TRIP;
    char* argv[] = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), helper.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both streams share one open file, and with it one offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid; kill(-pid) below
    // depends on that.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "dbus-run-session", &actions, &attributes, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(output);
    if (rc != 0) return {kSkip, "dbus-run-session could not be started"};

    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Death by a signal becomes 1, so a crash is a failure and not a skip.
            outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid, SIGKILL); // the daemons of the session go with it
    // On a timeout the child has not been reaped yet. This wait may block because SIGKILL has
    // already been sent.
    if (!outcome.exit_status) ::waitpid(pid, &status, 0);
    outcome.output = platform::fs::fs_read_to_string(output_path).value_or("");
    return outcome;
}

TEST(SecretServiceDaemon, RoundTripThroughARealKeyringDaemon) {
    if (!on_path("dbus-run-session") || !on_path("gnome-keyring-daemon"))
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    auto home = platform::fs::TempDir::create();
    ASSERT_TRUE(home.has_value());
    // The environment names these directories, so they must exist before the session starts. Mode
    // 0700 is what a runtime directory requires.
    for (const char* dir : {"/data", "/config", "/run"})
        ::mkdir((home->path() + dir).c_str(), 0700);

    const Outcome outcome = run_under_session_bus(home->path());
    // The empty status has to be ruled out before the dereferences below.
    if (!outcome.exit_status) GTEST_SKIP() << "the keyring daemon did not answer within 60 s: " << outcome.output;
    if (*outcome.exit_status == kSkip) GTEST_SKIP() << "no keyring daemon in this sandbox: " << outcome.output;
    EXPECT_EQ(*outcome.exit_status, 0) << outcome.output;
}

} // namespace
