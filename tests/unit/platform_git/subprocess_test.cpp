#include "platform/process/subprocess.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace platform::process
