/*
 * Checks the help and version displays by their exit code and text. Each test passes words to run
 * and inspects the Outcome. A display that was asked for ends with 0, while help shown because a
 * command is missing ends with 2. The program version is written into several expected texts,
 * which must change together.
 */
#include "run_cli_words.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace bundra::cli::testing {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The command names listed in the "Commands:" section, in order.
std::vector<std::string> listed_commands(const std::string& help) {
    std::vector<std::string> names;
    // The help must contain this heading. Its length with the line break is 10, so reading starts
    // at the first entry; it stops at the first blank line.
    std::istringstream lines(help.substr(help.find("Commands:\n") + 10));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        // Entries are indented by exactly two spaces; deeper lines are skipped. In "  init  Text"
        // the next space is at 6, so 4 characters from index 2 give "init".
        if (line.starts_with("  ") && line[2] != ' ') names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

TEST(Displays, VersionEndsTheParseWithSuccess) {
    for (const char* flag : {"--version", "-V"}) {
        const Outcome outcome = run({flag});
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_FALSE(outcome.to_stderr);
        EXPECT_EQ(outcome.text, "bundra 0.2.1\n");
    }
}

// The exit code sets this apart from an explicit --help, which ends with 0.
TEST(Displays, NoWordsShowTheRootHelpAsAFailure) {
    const Outcome outcome = run({});
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_TRUE(outcome.text.starts_with("A package manager for SysML v2 and KerML\n\nUsage: bundra [OPTIONS] "
                                         "<COMMAND>\n"))
        << outcome.text;
}

TEST(Displays, RootHelpListsTheVisibleCommandsInOrder) {
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.exit_code, 0);
    // Compares the whole list, so adding, hiding or moving a command has to be matched here.
    EXPECT_EQ(listed_commands(outcome.text),
              (std::vector<std::string>{"init", "add", "remove", "clone", "include", "exclude", "build", "publish",
                                        "auth", "lock", "env", "index", "sync", "info", "sources", "print-root",
                                        "experimental", "help"}));
    EXPECT_TRUE(contains(outcome.text, "Documentation:\n<https://docs.bundra.example/cli/>")) << outcome.text;
    EXPECT_TRUE(
        contains(outcome.text, "Options:\n  -V, --version\n          Display the bundra version\n\nGlobal options:"))
        << outcome.text;
    EXPECT_TRUE(outcome.text.ends_with("\n\nbundra v0.2.1\nDeveloped by: The Bundra developers\n")) << outcome.text;
}

TEST(Displays, GlobalHelpFlagWorksBelowTheRoot) {
    // Both spellings must lead to the help of sync. The first entry names its type and so fixes
    // the element type for the second.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"sync", "-h"}, {"help", "sync"}}) {
        const Outcome outcome = run(words);
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_TRUE(outcome.text.starts_with("Sync `.bundra` to lockfile")) << outcome.text;
        // The footer belongs to the root help. This check would also pass with an outdated version
        // number, so keep it in step with the root test.
        EXPECT_FALSE(contains(outcome.text, "bundra v0.2.1")) << outcome.text;
        EXPECT_TRUE(contains(outcome.text, "Resolution options:\n")) << outcome.text;
    }
}

TEST(Displays, CommandsRequiringANestedCommandShowTheirHelp) {
    // Their nested command is required, unlike that of env and info.
    for (const char* command : {"auth", "index", "experimental"}) {
        const Outcome outcome = run({command});
        EXPECT_EQ(outcome.exit_code, 2) << command;
        EXPECT_TRUE(contains(outcome.text, std::string("Usage: bundra ") + command)) << outcome.text;
    }
}

TEST(Displays, HelpShowsDefaultsValueNamesAndOnlyVisibleOperations) {
    const std::string build = run({"build", "--help"}).text;
    EXPECT_TRUE(contains(build, "[default: deflated]")) << build;
    const std::string publish = run({"publish", "--help"}).text;
    EXPECT_TRUE(contains(publish, "--index <URL>")) << publish;
    EXPECT_TRUE(contains(publish, "--trusted-publishing <MODE>")) << publish;
    EXPECT_TRUE(contains(publish, "[default: auto]")) << publish;
    // Flags must not show a default of false, so the word may not appear anywhere in this help.
    EXPECT_FALSE(contains(publish, "false")) << publish;
    const std::string name = run({"info", "name", "--help"}).text;
    EXPECT_TRUE(contains(name, "--set <NAME>")) << name;
    EXPECT_FALSE(contains(name, "--clear")) << name;
    EXPECT_FALSE(contains(name, "--add")) << name;
}

} // namespace
} // namespace bundra::cli::testing
