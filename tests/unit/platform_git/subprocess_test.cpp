#include "platform/process/subprocess.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/interrupt/interrupt_flag.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace platform::process {
namespace {

TEST(RunProcess, ArgumentsAreNeverInterpretedByAShell) {
    const auto echoed = run_process({"printf", "%s|", "a b", "$(id)", ";", "*"}).value();
    EXPECT_EQ(echoed.exit_code, 0);
    EXPECT_EQ(echoed.out, "a b|$(id)|;|*|");
}

TEST(RunProcess, EnvironmentWorkingDirectoryAndExitCodes) {
    ProcessOptions options;
    options.working_dir = "/";
    options.env = {{"QUARVE_TEST_VALUE", "x=1"}};
    const auto shown =
        run_process({"sh", "-c", "pwd; printf %s \"$QUARVE_TEST_VALUE\"; echo oops >&2; exit 3"}, options).value();
    EXPECT_EQ(shown.out, "/\nx=1");
    EXPECT_EQ(shown.err, "oops\n");
    EXPECT_EQ(shown.exit_code, 3);
    EXPECT_EQ(run_process({"/nonexistent/program"}).error().kind(), ErrorKind::NotFound);
}

// The pid a child wrote to `path`, once it has.
pid_t pid_written_to(const std::string& path) {
    for (;;) {
        std::ifstream file(path);
        pid_t pid = 0;
        if (file >> pid && file.peek() == '\n') return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Whether `pid` has ended: gone, or a zombie nobody reaped yet.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t state = line.rfind(')') + 2;
    return state < line.size() && line[state] == 'Z';
}

// Ctrl-C while a program runs (one that would run for minutes and keeps its output open), with
// a helper of its own, ends the wait as interrupted, the program and its helper killed and the
// program reaped; while it stays requested, no program is started at all.
TEST(RunProcess, CtrlCKillsTheProgramWithItsHelpersAndStartsNoOther) {
    const auto dir = platform::fs::TempDir::create().value();
    const std::string pid_file = dir.path() + "/pid";
    const std::string helper_file = dir.path() + "/helper";
    std::thread ctrl_c([&] {
        pid_written_to(pid_file);
        platform::interrupt::request_interrupt();
    });
    const auto stopped =
        run_process({"sh", "-c", "sleep 600 & echo $! > \"$1\"; echo $$ > \"$0\"; wait", pid_file, helper_file});
    ctrl_c.join();
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind(), ErrorKind::Interrupted);
    EXPECT_EQ(::kill(pid_written_to(pid_file), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    const pid_t helper = pid_written_to(helper_file);
    for (int waited = 0; !ended(helper) && waited < 1000; ++waited) // SIGKILL lands at once, or nearly
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(helper));

    const std::string second = dir.path() + "/second";
    const auto refused = run_process({"sh", "-c", "echo ran > \"$0\"", second});
    platform::interrupt::clear_interrupt();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ErrorKind::Interrupted);
    EXPECT_FALSE(std::ifstream(second).good());
    EXPECT_EQ(run_process({"true"}).value().exit_code, 0);
}

} // namespace
} // namespace platform::process
