#include "test_tree.hpp"

#include "cli/parser/parse_error.hpp"

#include <gtest/gtest.h>

namespace bundra::cli::testing {
namespace {

constexpr const char* more = "\n\nFor more information, try '--help'.\n";

struct ErrorCase {
    std::vector<std::string> words;
    std::string text;
};

class RefusedWith : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RefusedWith, ExitCodeTwoAndExactText) {
    const Outcome outcome = run(GetParam().words);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_TRUE(outcome.to_stderr);
    EXPECT_EQ(outcome.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, RefusedWith,
    ::testing::Values(
        ErrorCase{{"-v"},
                  std::string("error: 'bundra' requires a subcommand but one was not provided\n"
                              "  [subcommands: init, add, remove, clone, build, publish, auth, sync, info, env, "
                              "print-root, help]\n\nUsage: bundra [OPTIONS] <COMMAND>") +
                      more},
        ErrorCase{{"sync", "--version"},
                  std::string("error: unexpected argument '--version' found\n\n"
                              "  tip: a similar argument exists: '--verbose'\n\n"
                              "Usage: bundra sync --verbose") +
                      more},
        ErrorCase{{"print-root", "x"},
                  std::string("error: unexpected argument 'x' found\n\nUsage: bundra print-root [OPTIONS]") + more},
        ErrorCase{{"clone", "--bogus"},
                  std::string("error: unexpected argument '--bogus' found\n\n"
                              "  tip: to pass '--bogus' as a value, use '-- --bogus'\n\n"
                              "Usage: bundra clone [OPTIONS] [LOCATOR]") +
                      more},
        ErrorCase{{"foo"},
                  std::string("error: unrecognized subcommand 'foo'\n\nUsage: bundra [OPTIONS] <COMMAND>") + more},
        ErrorCase{{"synk"},
                  std::string("error: unrecognized subcommand 'synk'\n\n"
                              "  tip: a similar subcommand exists: 'sync'\n\n"
                              "Usage: bundra [OPTIONS] <COMMAND>") +
                      more},
        ErrorCase{{"-v", "-q", "sync"},
                  std::string("error: the argument '--verbose' cannot be used with '--quiet'\n\n"
                              "Usage: bundra --verbose <COMMAND>") +
                      more},
        ErrorCase{{"info", "-p", ".", "-i", "urn:x"},
                  std::string("error: the argument '--path <PATH>' cannot be used with '--iri <IRI>'\n\n"
                              "Usage: bundra info --path <PATH>") +
                      more},
        ErrorCase{{"sync", "--index", "a", "--no-index"},
                  std::string("error: the argument '--index [<INDEX>...]' cannot be used with '--no-index'\n\n"
                              "Usage: bundra sync --index [<INDEX>...]") +
                      more},
        ErrorCase{{"clone", "-t", "a", "-t", "b"},
                  std::string("error: the argument '--target <TARGET>' cannot be used multiple times\n\n"
                              "Usage: bundra clone [OPTIONS] [LOCATOR]") +
                      more},
        ErrorCase{{"init"},
                  std::string("error: the following required arguments were not provided:\n"
                              "  --publisher <PUBLISHER>\n\n"
                              "Usage: bundra init --publisher <PUBLISHER> [PATH]") +
                      more},
        ErrorCase{{"init", "--publisher", "a", "--no-spdx"},
                  std::string("error: the following required arguments were not provided:\n"
                              "  --license <LICENSE>\n\n"
                              "Usage: bundra init --publisher <PUBLISHER> --license <LICENSE> --no-spdx [PATH]") +
                      more},
        ErrorCase{{"add"},
                  std::string("error: the following required arguments were not provided:\n"
                              "  <IRI|--path <PATH>>\n\n"
                              "Usage: bundra add <IRI|--path <PATH>> [VERSION_CONSTRAINT]") +
                      more},
        ErrorCase{{"add", "acme/lib", "-p", "x"},
                  std::string("error: the argument '[IRI]' cannot be used with '--path <PATH>'\n\n"
                              "Usage: bundra add <IRI|--path <PATH>> [VERSION_CONSTRAINT]") +
                      more},
        ErrorCase{{"info", "metamodel", "--release-custom", "7"},
                  std::string("error: the following required arguments were not provided:\n"
                              "  --set <KIND>\n\n"
                              "Usage: bundra info metamodel --set <KIND> --release-custom <YYYYMMXX>") +
                      more},
        ErrorCase{{"info", "metamodel", "--set", "kerml", "--release", "20250201", "--release-custom", "1"},
                  std::string("error: the argument '--release <YYYYMMXX>' cannot be used with "
                              "'--release-custom <YYYYMMXX>'\n\n"
                              "Usage: bundra info metamodel --set <KIND> --release <YYYYMMXX>") +
                      more},
        // Value parsers run before relations are checked.
        ErrorCase{{"build", "-c", "zip"},
                  std::string("error: invalid value 'zip' for '--compression <COMPRESSION>'\n"
                              "  [possible values: stored, deflated]") +
                      more},
        ErrorCase{{"publish", "--trusted-publishing", "nope"},
                  std::string("error: invalid value 'nope' for '--trusted-publishing <MODE>'\n"
                              "  [possible values: auto, always, never]") +
                      more},
        ErrorCase{{"build", "-c", "store"},
                  std::string("error: invalid value 'store' for '--compression <COMPRESSION>'\n"
                              "  [possible values: stored, deflated]\n\n"
                              "  tip: a similar value exists: 'stored'") +
                      more},
        ErrorCase{{"build", "-c"},
                  std::string("error: a value is required for '--compression <COMPRESSION>' but none "
                              "was supplied\n  [possible values: stored, deflated]") +
                      more},
        ErrorCase{{"info", "metamodel", "--set", "sysml", "--release-custom", "4294967296"},
                  std::string("error: invalid value '4294967296' for '--release-custom <YYYYMMXX>': 4294967296 is not "
                              "in 0..=4294967295") +
                      more},
        ErrorCase{{"publish", "--retries", "-1"},
                  std::string("error: unexpected argument '-1' found\n\nUsage: bundra publish [OPTIONS]") + more},
        ErrorCase{{"publish", "--retries", "two"},
                  std::string("error: invalid value 'two' for '--retries <RETRIES>': invalid digit found in string") +
                      more},
        ErrorCase{{"add", "../lib"},
                  std::string("error: invalid value '../lib' for '[IRI]': relative URL without a "
                              "base\nhint: if you wanted to use a path, use `--path` instead") +
                      more},
        ErrorCase{{"info", "name", "--clear", "x"},
                  std::string("error: unexpected argument '--clear' found\n\n  tip: `name` cannot be unset") + more},
        ErrorCase{{"info", "name", "--set", "a", "--clear"},
                  std::string("error: unexpected argument '--clear' found\n\n  tip: `name` cannot be unset") + more},
        ErrorCase{{"sync", "--no-prune=yes"},
                  std::string("error: unexpected value 'yes' for '--no-prune' found; no more were expected\n\n"
                              "Usage: bundra sync [OPTIONS]") +
                      more},
        ErrorCase{{"init", std::string("--publisher"), std::string("\xff")},
                  std::string("error: invalid UTF-8 was detected in one or more arguments\n\n"
                              "Usage: bundra init [OPTIONS] --publisher <PUBLISHER> [PATH]") +
                      more}));

// Whether the text holds a control character a terminal could act on (line breaks lay it out).
bool holds_raw_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return true;
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return true;
    }
    return false;
}

// Every refusal that repeats a word of the command line shows its control characters escaped
// (ESC, BEL, CR, DEL, a C1 control, a line feed inside the word), whichever builder words it.
TEST(RefusalEchoes, EscapeControlCharacters) {
    const struct {
        std::vector<std::string> words;
        std::string shown;
    } cases[] = {
        {{"add", "\x1b]0;PWN\x07"}, R"(error: invalid value '\u{1b}]0;PWN\u{7}' for '[IRI]': )"},
        {{"build", "-c", "z\x1b[2J"}, R"(error: invalid value 'z\u{1b}[2J' for '--compression <COMPRESSION>')"},
        {{"publish", "--retries", "t\x1b"}, R"(error: invalid value 't\u{1b}' for '--retries <RETRIES>': invalid)"},
        {{"print-root", "x\r\x7f"}, R"(error: unexpected argument 'x\r\u{7f}' found)"},
        {{"fro\xc2\x9b"}, R"(error: unrecognized subcommand 'fro\u{9b}')"},
        {{"sync", "--no-prune=y\ny"}, R"(error: unexpected value 'y\ny' for '--no-prune' found)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const Outcome outcome = run(c.words);
        EXPECT_EQ(outcome.exit_code, 2);
        EXPECT_TRUE(outcome.text.starts_with(c.shown)) << outcome.text;
        EXPECT_FALSE(holds_raw_control(outcome.text)) << outcome.text;
    }
    Command root = test_tree();
    EXPECT_TRUE(ParseError::unrecognized_subcommand("fr\x1b[31mob")
                    .formatted_for(root)
                    .render(false)
                    .starts_with(R"(error: the subcommand 'fr\u{1b}[31mob' wasn't recognized)"));
}

TEST(HelpInsteadOfError, WhenACommandNeedsASubcommandAndGetsNothing) {
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"auth"}}) {
        const Outcome outcome = run(words);
        EXPECT_EQ(outcome.exit_code, 2);
        EXPECT_TRUE(outcome.to_stderr);
        EXPECT_EQ(outcome.text.find("error:"), std::string::npos) << outcome.text;
        EXPECT_NE(outcome.text.find("Usage: bundra"), std::string::npos) << outcome.text;
    }
}

TEST(ReaderErrors, FormatAgainstTheRoot) {
    Command root = test_tree();
    const std::string usage = "\n\nUsage: bundra [OPTIONS] <COMMAND>";
    EXPECT_EQ(ParseError::missing_required_argument("no_lock").formatted_for(root).render(false),
              "error: the following required argument was not provided: no_lock" + usage + more);
    EXPECT_EQ(ParseError::missing_subcommand().formatted_for(root).render(false),
              "error: a subcommand is required but one was not provided" + usage + more);
    EXPECT_EQ(ParseError::unrecognized_subcommand("frob").formatted_for(root).render(false),
              "error: the subcommand 'frob' wasn't recognized" + usage + more);
    EXPECT_EQ(ParseError::missing_subcommand().exit_code(), 2);
    EXPECT_EQ(ParseError::missing_subcommand().render(false),
              "error: a subcommand is required but one was not provided\n");
}

} // namespace
} // namespace bundra::cli::testing
