/*
 * Exercises setting, replacing and removing the version constraint of one usage in a
 * `.project.json` on disk. A test writes raw JSON with `put`, calls `set`, then checks both the
 * returned outcome and the exact text left in the file. The two go together: a `Changed` outcome
 * comes with a pretty-printed rewrite, while `Unchanged`, `NotFound` and errors must leave the
 * bytes as they were. The tests that call `set` several times build on what the previous call
 * wrote, so the order of those calls matters.
 */
#include "core/model/project_file_path.hpp"
#include "core/project/set_usage_constraint.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace platform::fs;
using Outcome = model::UsageConstraintOutcome;

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty
// directory and must call `put` before the first `set`.
class SetUsageConstraint : public ::testing::Test {
protected:
    TempDir tmp = TempDir::create().value();
    std::string path() const { return model::project_info_path(tmp.path()); }
    // `ASSERT_TRUE` needs a void function and returns from `put` alone, so after a failed write
    // the calling test still runs on.
    void put(std::string_view text) const { ASSERT_TRUE(fs_write(path(), text).has_value()); }
    // The fallback text equals no expected content, so a failed read shows up as a readable
    // mismatch instead of an exception.
    std::string content() const { return fs_read_to_string(path()).value_or("<missing>"); }
    std::expected<Outcome, SetConstraintError> set(std::string_view identifier,
                                                   std::optional<std::string_view> constraint) const {
        return set_usage_constraint(tmp.path(), identifier, constraint);
    }
};

// Layout that the pretty writer would change, so any rewrite shows.
constexpr std::string_view kProject =
    R"({"name":"a","extra":{"keep":[1,2.5]},"usage":[{"resource":"urn:a","versionConstraint":"1.0","x":1},)"
    R"({"resource":"urn:b","note":"n"},{"odd":true},{"resource":"urn:c","versionConstraint":7}],"version":"1"})";

// The four cases are an equal constraint, removal where there is none, removal where the value is
// the number 7, and an identifier that is not declared. The number does not count as a constraint,
// so removing it from `urn:c` changes nothing and the 7 stays.
TEST_F(SetUsageConstraint, NoChangeLeavesTheBytes) {
    put(kProject);
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"urn:a", "1.0"}, {"urn:b", std::nullopt}, {"urn:c", std::nullopt}, {"urn:none", "2"}};
    for (const auto& [identifier, constraint] : cases) {
        auto outcome = set(identifier, constraint);
        ASSERT_TRUE(outcome.has_value()) << identifier;
        EXPECT_FALSE(std::holds_alternative<Outcome::Changed>(outcome->status)) << identifier;
        // `kProject` is compact, so even a rewrite with the same JSON values would fail here
        // through its added line breaks.
        EXPECT_EQ(content(), kProject);
    }
    // `Unchanged` reports the constraint already in place, while an undeclared identifier gets
    // `NotFound`, which is an outcome and not an error.
    EXPECT_EQ(std::get<Outcome::Unchanged>(set("urn:a", "1.0")->status).constraint, "1.0");
    EXPECT_TRUE(std::holds_alternative<Outcome::NotFound>(set("urn:none", "2")->status));
}

// `urn:b` has no constraint at first, so the old value is `nullopt` and the new member goes after
// `note`, the last existing one. The unknown `extra` data, the `odd` usage and the number 7 must
// survive the rewrite, and the output ends with a newline.
TEST_F(SetUsageConstraint, AddingAppendsTheMemberAndKeepsEverythingElse) {
    put(kProject);
    auto outcome = set("urn:b", ">=1.0,<2.0");
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->identifier, "urn:b");
    EXPECT_EQ(std::get<Outcome::Changed>(outcome->status), (Outcome::Changed{std::nullopt, ">=1.0,<2.0"}));
    const std::string expected = R"({
  "name": "a",
  "extra": {
    "keep": [
      1,
      2.5
    ]
  },
  "usage": [
    {
      "resource": "urn:a",
      "versionConstraint": "1.0",
      "x": 1
    },
    {
      "resource": "urn:b",
      "note": "n",
      "versionConstraint": ">=1.0,<2.0"
    },
    {
      "odd": true
    },
    {
      "resource": "urn:c",
      "versionConstraint": 7
    }
  ],
  "version": "1"
}
)";
    EXPECT_EQ(content(), expected);
    // Setting the same value again finds nothing to change, so the text stays equal to the first
    // rewrite.
    ASSERT_TRUE(set("urn:b", ">=1.0,<2.0").has_value());
    EXPECT_EQ(content(), expected);
}

// The steps share one file: the first turns `1.0` into `2.0`, which is why the second reports
// `2.0` as the old value.
TEST_F(SetUsageConstraint, ReplacingAndRemovingKeepMemberOrder) {
    put(kProject);
    EXPECT_EQ(std::get<Outcome::Changed>(set("urn:a", "2.0")->status), (Outcome::Changed{"1.0", "2.0"}));
    // Looking for `x` right after the constraint shows that the value was replaced in place and
    // not removed and appended again.
    EXPECT_NE(content().find("\"versionConstraint\": \"2.0\",\n      \"x\": 1"), std::string::npos) << content();
    EXPECT_EQ(std::get<Outcome::Changed>(set("urn:a", std::nullopt)->status), (Outcome::Changed{"2.0", std::nullopt}));
    EXPECT_NE(content().find("\"resource\": \"urn:a\",\n      \"x\": 1"), std::string::npos) << content();
    // The number 7 is overwritten by the string `3`, yet the old value is reported as `nullopt`
    // because it was not a string.
    EXPECT_EQ(std::get<Outcome::Changed>(set("urn:c", "3")->status), (Outcome::Changed{std::nullopt, "3"}));
    EXPECT_NE(content().find("\"versionConstraint\": \"3\"\n"), std::string::npos) << content();
}

TEST_F(SetUsageConstraint, RefusalsLeaveTheFile) {
    // The three usages name the same project in different forms: as a resource, a directory and an
    // archive path. `Acme` and `Lib` match `acme/lib` without regard to case, which gives the
    // count of 3 in the first message.
    const std::string two_kinds = R"({"usage":[{"resource":"pkg:bundra/acme/lib"},)"
                                  R"({"dir":"l","publisher":"Acme","name":"Lib"},)"
                                  R"({"kparPath":"l.kpar","publisher":"acme","name":"lib"}],"x":1})";
    struct Case {
        std::string file;
        std::string_view identifier;
        std::optional<std::string_view> constraint;
        std::string message;
    };
    // With an empty `usage` list, a bad requirement or identifier is still an error and not
    // `NotFound`, so validity does not depend on a match. A directory or archive usage refuses
    // removal as well as setting. In the last case the stray `x` is the 14th character, after
    // twelve of JSON and a space, hence column 14.
    const Case cases[] = {
        {two_kinds, "acme/lib", "1", "`pkg:bundra/acme/lib` is declared 3 times in `.project.json`; refusing to guess"},
        {R"({"usage":[{"dir":"l","publisher":"Acme","name":"Lib"}]})", "pkg:bundra/acme/lib", "1",
         "`pkg:bundra/acme/lib` is declared as a directory usage, which carries no\nversion constraint: it always "
         "resolves to the single version found there"},
        {R"({"usage":[{"kparPath":"l","publisher":"Acme","name":"Lib"}]})", "acme/lib", std::nullopt,
         "`pkg:bundra/acme/lib` is declared as a KPAR path usage, which carries no\nversion constraint: it always "
         "resolves to the single version found there"},
        {R"({"usage":[{"resource":"urn:x"},{"resource":"urn:x"}]})", "urn:x", "1",
         "`urn:x` is declared 2 times in `.project.json`; refusing to guess"},
        {"[1]", "urn:x", "1", "`.project.json` is not a JSON object"},
        {R"({"usage":"x"})", "urn:x", "1", "`usage` is present in `.project.json` but is not an array"},
        {R"({"usage":[]})", "urn:x", "not a requirement", "`not a requirement` is not a valid version requirement"},
        {R"({"usage":[]})", "Acme/lib", "1",
         "malformed `pkg:bundra` IRI `Acme/lib`: `pkg:bundra/Acme/lib` is not a valid `pkg:bundra` PURL, but can be "
         "normalized to `pkg:bundra/acme/lib`"},
        {R"({"usage":[]} x)", "urn:x", "1",
         "project deserialization error: failed to deserialize `" + path() +
             "`: trailing characters at line 1 column 14"},
    };
    for (const auto& c : cases) {
        put(c.file);
        auto outcome = set(c.identifier, c.constraint);
        ASSERT_FALSE(outcome.has_value()) << c.message;
        // A prefix is compared, so a message may continue with further detail after the part fixed
        // here.
        EXPECT_TRUE(outcome.error().message().starts_with(c.message)) << outcome.error().message();
        EXPECT_EQ(content(), c.file);
    }
}

TEST_F(SetUsageConstraint, CausesAreChained) {
    put(R"({"usage":[]})");
    auto invalid = set("urn:x", "1.x.y");
    ASSERT_FALSE(invalid.has_value());
    // The text after `caused by: ` comes from the requirement parser and is deliberately left
    // open.
    EXPECT_TRUE(platform::format_error_chain(invalid.error())
                    .starts_with("`1.x.y` is not a valid version requirement  caused by: "));
    auto missing = set_usage_constraint(tmp.path() + "/none", "urn:x", "1");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().message().starts_with("failed to read file\n  `" + tmp.path() + "/none/.project.json`"))
        << missing.error().message();
}

} // namespace
} // namespace bundra::project
