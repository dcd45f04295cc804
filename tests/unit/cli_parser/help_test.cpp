#include "test_tree.hpp"

#include "cli/parser/help.hpp"
#include "cli/parser/parser.hpp"

#include <gtest/gtest.h>

namespace bundra::cli::testing {
namespace {

constexpr const char* commands = "Commands:\n"
                                 "  init        Create a new project\n"
                                 "  add         Add usage to project information\n"
                                 "  remove      Remove usage from project information\n"
                                 "  clone       Clone a project to a specified directory.\n"
                                 "              Equivalent to manually downloading it\n"
                                 "  build       Build a KerML Project Archive (KPAR)\n"
                                 "  publish     Publish a KPAR to a bundra package index\n"
                                 "  auth        Manage stored credentials\n"
                                 "  sync        Sync `.bundra` to lockfile\n"
                                 "  info        Describe or modify a project\n"
                                 "  env         Create a local `.bundra` directory\n"
                                 "  print-root  Prints the root directory\n"
                                 "  help        Print this message or the help of the given subcommand(s)\n";

constexpr const char* short_globals =
    "Global options:\n"
    "  -v, --verbose                    Use verbose output\n"
    "  -q, --quiet                      Do not output log messages\n"
    "      --no-config                  Disable discovery of configuration files [env: BUNDRA_TEST_NO_CONFIG=]\n"
    "      --config-file <CONFIG_FILE>  Give path to `bundra.toml` to use for configuration "
    "[env: BUNDRA_TEST_CONFIG_FILE=]\n"
    "  -h, --help                       Print help\n";

TEST(Help, RootWithoutWordsShowsShortHelpFromTheTemplate) {
    const Outcome outcome = run({});
    EXPECT_EQ(outcome.text, std::string("A package manager for SysML v2 and KerML\n\n"
                                        "Usage: bundra [OPTIONS] <COMMAND>\n\n") +
                                commands +
                                "\nOptions:\n"
                                "  -V, --version  Display the bundra version\n\n" +
                                short_globals + "\nbundra v0.2.1\nDeveloped by: The Bundra developers\n");
}

TEST(Help, HelpFlagShowsLongHelpOnStandardOutput) {
    const Outcome outcome = run({"-h"});
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(outcome.to_stderr);
    EXPECT_TRUE(outcome.text.starts_with("A package manager for SysML v2 and KerML\n\nDocumentation:\n"
                                         "<https://docs.bundra.example/>\n\nUsage: bundra [OPTIONS] <COMMAND>\n\n"))
        << outcome.text;
    EXPECT_NE(outcome.text.find("  -V, --version\n          Display the bundra version\n\n"), std::string::npos);
    EXPECT_TRUE(outcome.text.ends_with("  -h, --help\n          Print help\n\n"
                                       "bundra v0.2.1\nDeveloped by: The Bundra developers\n"));
}

TEST(Help, SubcommandsUseTheStandardLayoutWithHeadingsInOrder) {
    const std::string expected = std::string("Sync `.bundra` to lockfile\n\n"
                                             "Usage: bundra sync [OPTIONS]\n\n"
                                             "Options:\n"
                                             "      --no-prune  Don't remove projects that are no longer needed\n"
                                             "  -d...           More detail per occurrence\n\n"
                                             "Resolution options:\n"
                                             "      --index [<INDEX>...]  Comma-delimited list of index URLs "
                                             "[env: BUNDRA_TEST_INDEX=]\n"
                                             "      --no-index            Do not use any index\n\n") +
                                 short_globals;
    EXPECT_EQ(run({"sync", "--help"}).text, expected);
    EXPECT_EQ(run({"help", "sync"}).text, expected);
    EXPECT_EQ(run({"--verbose", "help", "sync"}).exit_code, 0);
}

TEST(Help, LongHelpListsPossibleValuesWithTheirHelp) {
    const std::string text = run({"build", "--help"}).text;
    EXPECT_NE(text.find("  -c, --compression <COMPRESSION>\n"
                        "          Method to compress the files in the KPAR\n"
                        "          \n"
                        "          [default: deflated]\n\n"
                        "          Possible values:\n"
                        "          - stored:   Store the files as is\n"
                        "          - deflated: Compress the files using Deflate\n"),
              std::string::npos)
        << text;
}

TEST(Help, ShowsVisibleAliasesAndHidesHiddenThings) {
    const std::string info = run({"info", "-h"}).text;
    EXPECT_NE(info.find("  license    Get or set the license of the project [aliases: licence]\n"), std::string::npos);
    EXPECT_NE(info.find("  -i, --iri <IRI>     Use the project with the given IRI [aliases: --uri, --url]\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Usage: bundra info [OPTIONS] [COMMAND]\n"), std::string::npos);
    const std::string root = run({"help"}).text;
    EXPECT_EQ(root.find("  new "), std::string::npos);
    EXPECT_EQ(root.find("aliases: rm"), std::string::npos);
    EXPECT_EQ(run({"info", "name", "--help"}).text.find("--clear"), std::string::npos);
}

TEST(Help, UnknownNameAfterHelpIsRefused) {
    EXPECT_EQ(run({"help", "frob"}).text, "error: unrecognized subcommand 'frob'\n\n"
                                          "Usage: bundra [OPTIONS] <COMMAND>\n\n"
                                          "For more information, try '--help'.\n");
}

TEST(Version, PrintsNameAndVersionOnlyBeforeTheCommand) {
    for (const char* flag : {"-V", "--version"}) {
        const Outcome outcome = run({flag});
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_FALSE(outcome.to_stderr);
        EXPECT_EQ(outcome.text, "bundra 0.2.1\n");
    }
    EXPECT_EQ(run({"sync", "-V"}).exit_code, 2);
}

TEST(Styles, ColourOnlyWhenAskedFor) {
    Command root = test_tree();
    Styles styles;
    styles.error = platform::log::Style::bold_red();
    root.styles(styles);
    auto refused = parse_command_line(root, {"frob"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().render(true).starts_with("\x1b[1m\x1b[31merror:\x1b[0m unrecognized"));
    EXPECT_TRUE(refused.error().render(false).starts_with("error: unrecognized"));
}

} // namespace
} // namespace bundra::cli::testing
