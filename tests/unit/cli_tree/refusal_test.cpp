#include "run_cli_words.hpp"

#include "cli/parser/parser.hpp"
#include "cli/tree/root/root_command.hpp"

#include <gtest/gtest.h>

namespace bundra::cli::testing {
namespace {

struct RefusalCase {
    std::vector<std::string> words;
    // A part of the refusal text that names the reason.
    std::string fragment;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.words); }

class RefusedWith : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedWith, ExitCodeTwoAndReason) {
    const Outcome outcome = run(GetParam().words);
    EXPECT_EQ(outcome.exit_code, 2) << outcome.text;
    EXPECT_TRUE(outcome.to_stderr);
    EXPECT_NE(outcome.text.find(GetParam().fragment), std::string::npos) << outcome.text;
}

constexpr const char* conflict = "cannot be used with";
constexpr const char* missing = "the following required arguments were not provided";

INSTANTIATE_TEST_SUITE_P(
    TopLevel, RefusedWith,
    ::testing::Values(RefusalCase{{"--verbose"}, "'bundra' requires a subcommand but one was not provided"},
                      RefusalCase{{"sync", "--version"}, "unexpected argument '--version' found"},
                      RefusalCase{{"-v", "-q", "sync"}, conflict}, RefusalCase{{"init"}, "--publisher <PUBLISHER>"},
                      RefusalCase{{"init", "--publisher", "a", "--no-semver"}, "--version <VERSION>"},
                      RefusalCase{{"init", "--publisher", "a", "--no-spdx"}, "--license <LICENSE>"},
                      RefusalCase{{"add"}, missing}, RefusalCase{{"remove"}, missing},
                      RefusalCase{{"add", "acme/lib", "-p", "../lib"}, conflict},
                      RefusalCase{{"remove", "acme/lib", "--path", "y"}, conflict},
                      RefusalCase{{"add", "../lib"}, "hint: if you wanted to use a path, use `--path` instead"},
                      // A shorthand that breaks the package-URL rules is refused with their reason.
                      RefusalCase{{"remove", "acme/w"}, "name segment `w` is not a valid `pkg:bundra` field"},
                      RefusalCase{{"add", "acme/lib", "--from-path", "a", "--as-local-src", "b"}, conflict},
                      RefusalCase{{"add", "acme/lib", "--from-url", "https://a/", "--as-remote-kpar", "https://b/"},
                                  conflict},
                      RefusalCase{{"add", "acme/lib", "--as-remote-git", "host/path"},
                                  "invalid value 'host/path' for '--as-remote-git <URL>'"},
                      RefusalCase{{"clone"}, missing}, RefusalCase{{"clone", "x", "--iri", "urn:y"}, conflict},
                      RefusalCase{{"clone", "--iri", "urn:x", "--path", "y"}, conflict},
                      RefusalCase{{"clone", "--target", "a", "--target", "b"}, "cannot be used multiple times"},
                      RefusalCase{{"print-root", "x"}, "unexpected argument 'x' found"},
                      RefusalCase{{"sync", "--no-index", "--index", "a"}, conflict},
                      RefusalCase{{"build", "-c", "zip"}, "[possible values: stored, deflated]"},
                      RefusalCase{{"build", "a", "b"}, "unexpected argument 'b' found"},
                      RefusalCase{{"publish", "out.kpar"}, "--index <URL>"},
                      RefusalCase{{"publish", "--index", "ftp://x.example/"}, "uses scheme `ftp`"},
                      RefusalCase{{"publish", "--index", "idx/"}, "is relative"},
                      RefusalCase{{"publish", "--index", "https://x.example/", "--trusted-publishing", "sometimes"},
                                  "[possible values: auto, always, never]"}));

INSTANTIATE_TEST_SUITE_P(
    ValueChoices, RefusedWith,
    ::testing::Values(
        RefusalCase{{"sources", "--deps", "DEPS"},
                    "invalid value 'DEPS' for '--deps <DEPS>'\n  [possible values: none, deps, deps-std, std]"},
        RefusalCase{{"sources", "--deps", "Deps"}, "[possible values: none, deps, deps-std, std]"},
        RefusalCase{{"sources", "--deps", " deps"}, "[possible values: none, deps, deps-std, std]"},
        RefusalCase{{"env", "sources", "urn:x", "--deps", "all"}, "[possible values: none, deps, deps-std, std]"},
        RefusalCase{{"info", "metamodel", "--set", "sysml", "--release", "2025-02-01"}, "[possible values: 20250201]"},
        RefusalCase{{"info", "metamodel", "--set", "SysML"}, "[possible values: sysml, kerml]"},
        RefusalCase{{"info", "includes-derived", "--set", "yes"}, "[possible values: true, false]"}));

INSTANTIATE_TEST_SUITE_P(
    Nested, RefusedWith,
    ::testing::Values(RefusalCase{{"auth", "status", "extra"}, "unexpected argument 'extra' found"},
                      RefusalCase{{"auth", "login", "a", "b"}, "unexpected argument 'b' found"},
                      RefusalCase{{"auth", "--verbose"}, "'bundra auth' requires a subcommand"},
                      RefusalCase{{"env", "install", "my-project"}, "invalid value 'my-project' for '<IRI>'"},
                      RefusalCase{{"env", "uninstall"}, "<IRI>"},
                      RefusalCase{{"env", "sources", "urn:x:y", "not a version"},
                                  "invalid value 'not a version' for '[VERSION]'"},
                      RefusalCase{{"env", "bogus"}, "unrecognized subcommand 'bogus'"},
                      RefusalCase{{"index", "add", "urn:x:y"}, "--kpar-path <KPAR_PATH>"},
                      RefusalCase{{"index", "yank", "urn:x:y"}, "--version <VERSION>"},
                      RefusalCase{{"index", "remove", "urn:x:y"}, missing},
                      RefusalCase{{"index", "remove", "urn:x:y", "--project", "--version", "1.0.0"}, conflict},
                      RefusalCase{{"experimental", "add"}, missing},
                      RefusalCase{{"experimental", "add", "--dir", "a", "--kpar-path", "b"}, conflict},
                      RefusalCase{{"experimental", "remove", "acme"}, "<NAME>"}));

INSTANTIATE_TEST_SUITE_P(
    InfoFields, RefusedWith,
    ::testing::Values(
        RefusalCase{{"info", "-p", ".", "-i", "urn:x"}, conflict},
        RefusalCase{{"info", "--iri", "urn:x", "-a", "y"}, conflict},
        RefusalCase{{"info", "--iri", "nota-iri"}, "invalid value 'nota-iri' for '--iri <IRI>'"},
        RefusalCase{{"info", "name", "--clear"}, "tip: `name` cannot be unset"},
        RefusalCase{{"info", "name", "--clear", "x"}, "tip: `name` cannot be unset"},
        RefusalCase{{"info", "name", "--set", "a", "--clear"}, "tip: `name` cannot be unset"},
        RefusalCase{{"info", "name", "--add", "x"},
                    "tip: `name` is not a list, consider using `bundra info name --set`?"},
        RefusalCase{{"info", "publisher", "--remove", "1"}, "tip: `publisher` is not a list, and cannot be unset"},
        RefusalCase{{"info", "description", "--remove", "1"},
                    "tip: `description` is not a list, consider using `bundra info description --clear`?"},
        RefusalCase{{"info", "version", "--clear"}, "tip: `version` cannot be unset"},
        RefusalCase{{"info", "usage", "--set", "x"},
                    "tip: `usage` cannot be set directly, please use `bundra add` and `bundra remove`"},
        RefusalCase{{"info", "index", "--clear"},
                    "tip: `index` cannot be cleared directly, please use `bundra exclude`"},
        RefusalCase{{"info", "created", "--add", "x"},
                    "tip: `created` cannot be added to, it is automatically updated"},
        RefusalCase{{"info", "checksum", "--remove", "1"},
                    "tip: `checksum` cannot be removed from directly, please use `bundra exclude`"},
        RefusalCase{{"info", "created", "--numbered"}, "unexpected argument '--numbered' found"},
        RefusalCase{{"info", "description", "--set", "x", "--clear"}, conflict},
        RefusalCase{{"info", "license", "--set", "MIT", "--clear"}, conflict},
        RefusalCase{{"info", "version", "--no-semver"}, "--set <VERSION>"},
        RefusalCase{{"info", "license", "--no-spdx"}, "--set <LICENSE>"},
        RefusalCase{{"info", "maintainer", "--remove=-1"}, "invalid value '-1' for '--remove <REMOVE>'"},
        RefusalCase{{"info", "maintainer", "--remove", "two"}, "invalid digit found in string"},
        RefusalCase{{"info", "maintainer", "--add", "a", "--numbered"}, conflict},
        RefusalCase{{"info", "metamodel", "--set", "sysml", "--release-custom", "5000000000"},
                    "5000000000 is not in 0..=4294967295"},
        RefusalCase{{"info", "metamodel", "--set", "sysml", "--release-custom=-1"}, "-1 is not in 0..=4294967295"},
        RefusalCase{{"info", "metamodel", "--set", "sysml", "--release-custom", "-1"},
                    "unexpected argument '-1' found"},
        RefusalCase{{"info", "metamodel", "--release-custom", "7"}, "--set <KIND>"},
        RefusalCase{{"info", "metamodel", "--set-custom", "X", "--set", "kerml"}, conflict},
        RefusalCase{{"info", "metamodel", "--set-custom", "X", "--clear"}, conflict},
        RefusalCase{{"info", "metamodel", "--set", "sysml", "--clear"}, conflict},
        RefusalCase{{"info", "metamodel", "--set", "kerml", "--release", "20250201", "--release-custom", "1"},
                    conflict},
        RefusalCase{{"info", "website", "--set", "a b"}, "invalid value 'a b' for '--set <URI>'"}));

// The exact texts of the refusals the command line is most often met with.
TEST(Refusals, ExactTexts) {
    EXPECT_EQ(run({"info", "name", "--clear"}).text,
              "error: unexpected argument '--clear' found\n\n  tip: `name` cannot be unset\n\n"
              "For more information, try '--help'.\n");
    EXPECT_EQ(run({"sources", "--deps", "DEPS"}).text,
              "error: invalid value 'DEPS' for '--deps <DEPS>'\n  [possible values: none, deps, deps-std, std]\n\n"
              "For more information, try '--help'.\n");
}

// Refusals carry the tree's styles: the hint label in the heading style, the word in the
// style of invalid values.
TEST(Refusals, AreStyledByTheRoot) {
    Command root = build_cli_command();
    const std::string styled = parse_command_line(root, {"add", "../lib"}).error().render(true);
    EXPECT_NE(styled.find("\x1b[1m\x1b[32mhint:\x1b[0m if you wanted"), std::string::npos) << styled;
    EXPECT_NE(styled.find("\x1b[1m\x1b[33m../lib\x1b[0m"), std::string::npos) << styled;
}

} // namespace
} // namespace bundra::cli::testing
