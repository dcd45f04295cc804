#include "args_dump.hpp"
#include "cli/parser/parser.hpp"
#include "cli/tree/root/command_line_parse.hpp"
#include "cli/tree/root/root_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace bundra::cli::testing {
namespace {

// The parse and the readers' record, or the refusal or display text, with its exit code.
std::string outcome_text(std::expected<Matches, ParseError> matches) {
    if (!matches) return std::to_string(matches.error().exit_code()) + " " + matches.error().render(false);
    auto args = parse_cli_root_args(std::move(*matches));
    if (!args) {
        Command fresh = build_cli_command();
        return "reader " + args.error().formatted_for(fresh).render(false);
    }
    return "0 " + dump(*args);
}

std::string whole_tree_outcome(const std::vector<std::string>& words) {
    Command root = build_cli_command();
    return outcome_text(parse_command_line(root, words));
}

class OneCommandTree : public ::testing::TestWithParam<std::vector<std::string>> {};

// The tree of one command must read every command line exactly as the whole tree does: the
// same record, or the same refusal or display.
TEST_P(OneCommandTree, ReadsAsTheWholeTree) {
    EXPECT_EQ(outcome_text(parse_cli_words(GetParam())), whole_tree_outcome(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Words, OneCommandTree,
    ::testing::Values(
        std::vector<std::string>{"sync"}, std::vector<std::string>{"sync", "--no-index"},
        std::vector<std::string>{"-v", "sync", "--include-std"},
        std::vector<std::string>{"--config-file", "c.toml", "lock", "--index", "a"},
        // A global option's value that names a command, before that command or another one.
        std::vector<std::string>{"--config-file", "sync", "sync"},
        std::vector<std::string>{"--config-file", "sync", "lock"},
        std::vector<std::string>{"--config-file", "lock"},
        // An alias before a command's name, and an alias alone.
        std::vector<std::string>{"rm", "sync"}, std::vector<std::string>{"rm", "urn:x", "--no-sync"},
        std::vector<std::string>{"help", "sync"}, std::vector<std::string>{"sync", "--help"},
        std::vector<std::string>{"sync", "help"}, std::vector<std::string>{"syncc"},
        std::vector<std::string>{"--version"}, std::vector<std::string>{},
        std::vector<std::string>{"sync", "--no-such-option"}, std::vector<std::string>{"-v", "-q", "sync"},
        std::vector<std::string>{"env", "install", "urn:x"}, std::vector<std::string>{"env"},
        std::vector<std::string>{"info", "--iri", "urn:x", "name"},
        std::vector<std::string>{"init", "--publisher", "acme"}, std::vector<std::string>{"new", "sync"},
        std::vector<std::string>{"add", "sync"}, std::vector<std::string>{"sync", "--", "lock"},
        std::vector<std::string>{"publish", "--index", "https://i.example/"}));

std::set<std::string> global_ids(const Command& command) {
    std::set<std::string> ids;
    for (const Arg& arg : command.args())
        if (arg.is_global()) ids.insert(arg.id());
    for (const Command& child : command.subcommands())
        ids.merge(global_ids(child));
    return ids;
}

std::set<std::string> all_ids(const Command& command) {
    std::set<std::string> ids;
    for (const Arg& arg : command.args())
        ids.insert(arg.id());
    for (const Command& child : command.subcommands())
        ids.merge(all_ids(child));
    return ids;
}

// What makes the one-command tree sound: the root takes no word of its own, so a word at its
// level is a command or a refusal; and an option shared down the whole tree's levels is shared
// the same in each command's own tree.
TEST(OneCommandTree, OtherCommandsChangeNothingOfACommandsParse) {
    Command whole = build_cli_command();
    whole.build();
    EXPECT_TRUE(whole.positionals().empty());
    const std::set<std::string> whole_globals = global_ids(whole);
    for (const Command& command : whole.subcommands()) {
        if (command.is_help_subcommand()) continue;
        auto only = build_cli_command_with_only(command.name());
        if (!only) continue;
        only->build();
        const std::set<std::string> own_globals = global_ids(*only);
        for (const std::string& id : all_ids(*only))
            EXPECT_EQ(whole_globals.contains(id), own_globals.contains(id)) << command.name() << " " << id;
    }
    for (const char* name : {"sync", "lock", "env", "info", "build", "print-root"})
        EXPECT_TRUE(build_cli_command_with_only(name)) << name;
    EXPECT_FALSE(build_cli_command_with_only("rm"));
    EXPECT_FALSE(build_cli_command_with_only("help"));
}

} // namespace
} // namespace bundra::cli::testing
