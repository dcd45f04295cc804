/*
 * Fixes what the long help renderer returns for a full argument list, program name included.
 * Whenever the parser would stop and print something, be it help, the version or an error, that
 * text is the result. A command line that parses completely gives no text. The output is expected
 * without colour codes.
 */
#include "cli/run/long_help.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(LongHelp, HelpOfANestedCommandIsPlain) {
    const auto text = render_cli_long_help({"bundra", "env", "--help"});
    ASSERT_TRUE(text);
    EXPECT_TRUE(contains(*text, "Usage: bundra env")) << *text;
    EXPECT_FALSE(contains(*text, "\x1b")) << *text;
    // The same text through the built-in help subcommand.
    EXPECT_EQ(render_cli_long_help({"bundra", "help", "env"}), text);
}

TEST(LongHelp, ParserErrorsAreTheResult) {
    // The command needs an argument that is not given here, so the parser's refusal, with its
    // usage line, comes back as ordinary text.
    const auto missing = render_cli_long_help({"bundra", "env", "install"});
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->starts_with("error: ")) << *missing;
    EXPECT_TRUE(contains(*missing, "Usage: bundra env install")) << *missing;
    const auto unknown = render_cli_long_help({"bundra", "no-such-command"});
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(contains(*unknown, "unrecognized subcommand 'no-such-command'")) << *unknown;
    EXPECT_FALSE(contains(*unknown, "\x1b")) << *unknown;
    // A nested command left out shows that command's help as the refusal.
    const auto bare = render_cli_long_help({"bundra", "auth"});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(contains(*bare, "Usage: bundra auth")) << *bare;
}

TEST(LongHelp, VersionAndCompleteParses) {
    EXPECT_EQ(render_cli_long_help({"bundra", "--version"}), "bundra 0.2.1\n");
    // Nothing is left to print once the arguments parse, and an empty optional says so; the
    // command itself is not run for its output.
    EXPECT_EQ(render_cli_long_help({"bundra", "env", "list"}), std::nullopt);
    EXPECT_EQ(render_cli_long_help({"bundra", "info", "topic", "--numbered"}), std::nullopt);
}

TEST(LongHelp, ProgramPathNamesTheProgram) {
    // The usage line shows the last path component alone. A trailing slash is ignored, so
    // `bin/bundra/` still gives `bundra`.
    for (const std::string path : {"/usr/local/bin/bundra", "./bundra", "bin/bundra/"}) {
        const auto text = render_cli_long_help({path, "sync", "--help"});
        ASSERT_TRUE(text) << path;
        EXPECT_TRUE(contains(*text, "Usage: bundra sync")) << *text;
    }
    // The name follows the first argument and is not fixed: `/opt/tool` is shown as `tool`.
    const auto other = render_cli_long_help({"/opt/tool", "--help"});
    ASSERT_TRUE(other);
    EXPECT_TRUE(contains(*other, "Usage: tool ")) << *other;
}

} // namespace
} // namespace bundra::cli
