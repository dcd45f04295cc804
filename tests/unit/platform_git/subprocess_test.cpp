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

// Ctrl-C while a program runs (one that would run for minutes and keeps its output open) ends
// the wait as interrupted, with the program killed and reaped; while it stays requested, no
// program is started at all.
TEST(RunProcess, CtrlCKillsTheProgramAndStartsNoOther) {
    const auto dir = platform::fs::TempDir::create().value();
    const std::string pid_file = dir.path() + "/pid";
    std::thread ctrl_c([&] {
        pid_written_to(pid_file);
        platform::interrupt::request_interrupt();
    });
    const auto stopped = run_process({"sh", "-c", "echo $$ > \"$0\"; exec sleep 600", pid_file});
    ctrl_c.join();
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind(), ErrorKind::Interrupted);
    EXPECT_EQ(::kill(pid_written_to(pid_file), 0), -1);
    EXPECT_EQ(errno, ESRCH);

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
