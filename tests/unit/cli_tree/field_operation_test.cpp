/*
 * Checks how an info subcommand becomes a get, set, clear, add or remove operation. Each table
 * case runs words through the command tree and the parser, converts the result and compares its
 * dump with the expected text. The numbered flag is checked on the command itself, because the
 * operation text does not show it. A last test builds conflicting requests by hand and expects an
 * InternalError.
 */
#include "args_dump.hpp"

#include "cli/parser/parser.hpp"
#include "cli/tree/root/root_command.hpp"
#include "platform/error/internal_error.hpp"

#include <gtest/gtest.h>

namespace bundra::cli::testing {
namespace {

struct OperationCase {
    // The words that follow "info" on the command line.
    std::vector<std::string> field_words;
    std::string operation;
    bool numbered = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OperationCase. A failing case then shows its words.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.field_words); }

// The words must parse and must name a field: the results are unwrapped with value(), and the
// optional command is dereferenced without a check.
InfoCommand info_command_of(std::vector<std::string> field_words) {
    field_words.insert(field_words.begin(), "info");
    Command root = build_cli_command();
    auto args = parse_cli_root_args(parse_command_line(root, field_words).value()).value();
    return *std::get<command_args::Info>(args.command).command;
}

bool numbered_of(const InfoCommand& command) {
    return std::visit(
        [](const auto& field) {
            // Alternatives without the member give false, so they need no case of their own. Both
            // returns must deduce the same type, so numbered has to be a plain bool.
            if constexpr (requires { field.numbered; }) return field.numbered;
            return false;
        },
        command);
}

class FieldCommand : public ::testing::TestWithParam<OperationCase> {};

TEST_P(FieldCommand, GivesItsOperation) {
    InfoCommand command = info_command_of(GetParam().field_words);
    EXPECT_EQ(numbered_of(command), GetParam().numbered);
    // Moves from the command, so numbered_of has to run before this.
    EXPECT_EQ(dump(info_command_to_field_op(std::move(command))), GetParam().operation);
}

// "licence" also reaches the license field, a website without a scheme gains one, and --set on a
// list gives a one-item list. Position 0 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Info, FieldCommand,
    ::testing::Values(OperationCase{{"name"}, "get name"}, OperationCase{{"name", "--set", "Foo"}, "set name Foo"},
                      OperationCase{{"licence", "--set", "MIT"}, "set license MIT"},
                      OperationCase{{"version", "--set", "1.2.3", "--no-semver"}, "set version 1.2.3"},
                      OperationCase{{"description", "--clear"}, "clear description"},
                      OperationCase{{"maintainer", "--set", "Ann"}, "set maintainer [Ann]"},
                      OperationCase{{"maintainer", "--add", "Bob"}, "add maintainer [Bob]"},
                      OperationCase{{"maintainer", "--remove", "2"}, "remove maintainer 2"},
                      OperationCase{{"maintainer", "--remove", "0"}, "remove maintainer 0"},
                      OperationCase{{"maintainer", "--numbered"}, "get maintainer", true},
                      OperationCase{{"topic", "--clear"}, "clear topic"},
                      OperationCase{{"website", "--set", "example.com"}, "set website https://example.com"},
                      OperationCase{{"usage", "--numbered"}, "get usage", true}, OperationCase{{"index"}, "get index"},
                      OperationCase{{"created"}, "get created"}, OperationCase{{"checksum"}, "get checksum"},
                      OperationCase{{"metamodel", "--set", "sysml"},
                                    "set metamodel https://www.omg.org/spec/SysML/20250201"},
                      OperationCase{{"metamodel", "--set", "kerml", "--release-custom", "7"},
                                    "set metamodel https://www.omg.org/spec/KerML/7"},
                      OperationCase{{"metamodel", "--set-custom", "urn:my:mm"}, "set metamodel urn:my:mm"},
                      OperationCase{{"metamodel", "--clear"}, "clear metamodel"},
                      OperationCase{{"metamodel"}, "get metamodel"},
                      OperationCase{{"includes-derived", "--set", "false"}, "set includesDerived false"},
                      OperationCase{{"includes-implied", "--clear"}, "clear includesImplied"}));

TEST(FieldOperation, TwoOperationsAtOnceAreAFault) {
    EXPECT_THROW(list_field_operation(ListField::Topic, "a", true, std::nullopt, std::nullopt),
                 platform::InternalError);
    InfoMetamodel both;
    both.set = MetamodelKind::SysML;
    both.clear = true;
    EXPECT_THROW(info_command_to_field_op(both), platform::InternalError);
}

} // namespace
} // namespace bundra::cli::testing
