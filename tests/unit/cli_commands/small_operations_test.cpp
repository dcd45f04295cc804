/*
 * Groups checks of small helpers behind the commands: quoting text for a shell, turning a path
 * into a file IRI, the set of standard library IRIs, and the switch for numbered output. The
 * helpers do not depend on one another. The path cases work on a temporary directory, and the
 * others compare values in memory.
 */
#include "cli/commands/file_iri.hpp"
#include "cli/commands/info/info_numbered.hpp"
#include "cli/commands/stdlib_iris.hpp"
#include "core/model/stdlib_texts.hpp"
#include "core/operations/shell_quote.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace bundra::cli {
namespace {

TEST(ShellSingleQuote, QuotesEveryTextAsOneWord) {
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
    // quote is added and the quoting is opened again: a'b becomes 'a'\''b'. Everything else, such
    // as $ or a backtick, is literal between the quotes. Empty text still needs '' to count as a
    // word.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a'b", R"('a'\''b')"}, {"", "''"},
        {"plain", "'plain'"},   {"/srv/my index", "'/srv/my index'"},
        {"'", R"(''\''')"},     {"$(rm -rf ~) `x` \\ \"q\"", "'$(rm -rf ~) `x` \\ \"q\"'"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(operations::shell_single_quote(text), quoted) << text;
}

class FileIri : public ::testing::Test {
protected:
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    // The temporary directory may itself lie behind a symbolic link, so expected results are built
    // from its canonical form.
    std::string canonical = platform::fs::fs_canonicalize(dir.path()).value();
};

TEST_F(FileIri, RelativePathGivesTheCanonicalAbsoluteIri) {
    std::filesystem::create_directories(canonical + "/a b/c");
    std::filesystem::create_directory_symlink(canonical + "/a b", canonical + "/link");
    // The path is made relative to the current directory of the process, which is also what a
    // relative path is resolved against.
    const std::string relative =
        std::filesystem::relative(canonical + "/link/c/.", std::filesystem::current_path()).string();
    // Guards the premise of the case: with an absolute path the check below would prove nothing
    // about relative input.
    ASSERT_FALSE(relative.starts_with('/'));
    const auto iri = file_iri_from_path(std::nullopt, relative);
    ASSERT_TRUE(iri) << iri.error().message();
    // The space in `a b` is percent-encoded as %20, and the trailing `/.` is gone.
    EXPECT_EQ(iri->as_str(), "file://" + canonical + "/a%20b/c");
    EXPECT_EQ(iri->scheme(), "file");
}

TEST_F(FileIri, MissingPathFailsWithTheCanonicalisationError) {
    const std::string missing = canonical + "/missing";
    const auto iri = file_iri_from_path(std::nullopt, missing);
    ASSERT_FALSE(iri);
    // The file system error stays reachable as a typed alternative, so callers need not parse the
    // message.
    EXPECT_TRUE(std::holds_alternative<platform::fs::FsIoError>(iri.error().error()));
    EXPECT_NE(iri.error().message().find("`" + missing + "`"), std::string::npos) << iri.error().message();
}

TEST_F(FileIri, AGivenIriIsReturnedUnchanged) {
    const auto given = platform::iri::Iri::parse("urn:kpar:example").value();
    const auto iri = file_iri_from_path(given, std::nullopt);
    ASSERT_TRUE(iri);
    EXPECT_EQ(iri->as_str(), "urn:kpar:example");
    // Giving neither an IRI nor a path is a caller's mistake and throws, unlike a missing file,
    // which is returned as an error.
    EXPECT_THROW((void)file_iri_from_path(std::nullopt, std::nullopt), platform::InternalError);
}

TEST(StdlibIris, HoldsEveryEmbeddedLibraryOnce) {
    const auto iris = stdlib_iri_set();
    // The size catches extra entries, which the membership checks in the loop would not notice.
    EXPECT_EQ(iris.size(), 10U);
    for (const auto& text : model::stdlib_texts())
        EXPECT_TRUE(iris.contains(std::string(text.iri))) << text.iri;
    EXPECT_TRUE(iris.contains("https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar"));
}

// Builds a command with its switch turned on. It compiles only for types that have a `numbered`
// member and convert to InfoCommand.
template <class Field>
InfoCommand numbered() {
    Field field{};
    field.numbered = true;
    return field;
}

TEST(InfoNumbered, OnlyListFieldsCarryTheSwitch) {
    // Commands for list fields are tried with the switch, and two of them also without it. Those
    // for single values must report false.
    const std::pair<InfoCommand, bool> cases[] = {
        {numbered<InfoTopic>(), true},  {InfoTopic{}, false},          {numbered<InfoMaintainer>(), true},
        {numbered<InfoUsage>(), true},  {numbered<InfoIndex>(), true}, {numbered<InfoChecksum>(), true},
        {InfoChecksum{}, false},        {InfoName{}, false},           {InfoCreated{}, false},
        {InfoIncludesDerived{}, false},
    };
    for (const auto& [command, numbered] : cases)
        EXPECT_EQ(info_command_numbered(command), numbered) << command.index();
}

} // namespace
} // namespace bundra::cli
