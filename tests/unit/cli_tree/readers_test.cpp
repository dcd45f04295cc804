#include "args_dump.hpp"

#include "cli/tree/groups/cli_commands.hpp"
#include "cli/tree/subcommands/env_commands.hpp"
#include "cli/tree/subcommands/info_command.hpp"
#include "platform/error/internal_error.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace bundra::cli::testing {
namespace {

// A parse result as a reader meets it, built by hand so that it can lack what the parser
// always stores.
class MatchesBuilder {
public:
    template <class T>
    MatchesBuilder& with(std::string id, T value) {
        matches_.insert(std::move(id), MatchedArg{ValueSource::CommandLine, {{AnyValue::of(std::move(value))}}});
        return *this;
    }
    MatchesBuilder& flags(std::initializer_list<const char*> ids) {
        for (const char* id : ids)
            with(id, false);
        return *this;
    }
    Matches under(std::string name) {
        Matches root;
        root.set_subcommand(std::move(name), std::move(matches_));
        return root;
    }

private:
    Matches matches_;
};

std::string failure_of(std::expected<Commands, ParseError> read) {
    if (read) return "read: " + dump(*read);
    return read.error().message();
}

TEST(CommandReader, FailsWithTheReaderMessages) {
    Matches empty;
    EXPECT_EQ(failure_of(parse_cli_command(empty)), "a subcommand is required but one was not provided");

    Matches bogus = MatchesBuilder().under("bogus");
    EXPECT_EQ(failure_of(parse_cli_command(bogus)), "the subcommand 'bogus' wasn't recognized");

    // The flags are read before the resolution options, and the id is named, not `--no-lock`.
    Matches add = MatchesBuilder().with("iri", *platform::iri::Iri::parse("urn:x")).under("add");
    EXPECT_EQ(failure_of(parse_cli_command(add)), "the following required argument was not provided: no_lock");

    // A failure in a late field returns only the failure.
    Matches late = MatchesBuilder()
                       .with("iri", *platform::iri::Iri::parse("urn:x"))
                       .flags({"no_lock", "no_sync", "no_prune"})
                       .under("add");
    EXPECT_EQ(failure_of(parse_cli_command(late)), "the following required argument was not provided: no_index");

    Matches complete = MatchesBuilder()
                           .with("iri", *platform::iri::Iri::parse("urn:x"))
                           .flags({"no_lock", "no_sync", "no_prune", "no_index", "include_std"})
                           .under("add");
    EXPECT_EQ(failure_of(parse_cli_command(complete)), "read: add{locator={iri=urn:x}}");
}

TEST(CommandReader, AnExternalCommandMarkerIsNotRecognized) {
    Matches marked = MatchesBuilder().with("", std::string("x")).under("print-root");
    EXPECT_EQ(failure_of(parse_cli_command(marked)), "the subcommand 'print-root' wasn't recognized");
}

TEST(CommandReader, ATypeMismatchIsAFaultOfTheDefinition) {
    Matches exclude = MatchesBuilder().with("paths", std::string("a.sysml")).under("exclude");
    try {
        (void)parse_cli_command(exclude);
        FAIL() << "expected a fault";
    } catch (const platform::InternalError& fault) {
        EXPECT_TRUE(std::string(fault.what()).starts_with("Mismatch between definition and access of `paths`. "))
            << fault.what();
    }
}

TEST(NestedCommandNames, AreExactAndCaseSensitive) {
    for (const char* name : {"install", "uninstall", "list", "sources"})
        EXPECT_TRUE(is_env_subcommand_name(name)) << name;
    for (const char* name : {"List", "", "help"})
        EXPECT_FALSE(is_env_subcommand_name(name)) << name;
    for (const char* name : {"name", "includes-implied", "checksum", "index"})
        EXPECT_TRUE(is_info_subcommand_name(name)) << name;
    for (const char* name : {"licence", "Name", ""})
        EXPECT_FALSE(is_info_subcommand_name(name)) << name;
}

} // namespace
} // namespace bundra::cli::testing
