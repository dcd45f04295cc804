/*
 * These tests cover the two ways of taking usages out of `.project.json`: `remove_usage` matches
 * resource usages by their exact text, and `remove_typed_usage` matches directory and KPAR path
 * usages by publisher and name. The fixture writes a project with five usages before each test.
 * Results are compared with the returned usages and with the whole file text, so a change to
 * order, members or layout would show.
 */
#include "core/operations/usage/add_usage.hpp"
#include "core/operations/usage/remove_usage.hpp"

#include "tests/unit/core_operations/usage/usage_edit_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace usage_edit_test;
using platform::log::Level;
using Usages = std::vector<Usage>;

constexpr std::string_view remove_target = "bundra_core::commands::remove";

// Each constant is the text of one list element, and tests join them to describe the file.
// `kFirstA` and `kSecondA` share an identifier but differ in their other members. The `true`
// argument goes to the element that ends the list.
const std::string kFirstA = usage_element({R"("resource": "urn:x:a")", R"("note": "first")"});
const std::string kB = usage_element({R"("resource": "urn:x:b")"});
const std::string kSecondA = usage_element({R"("versionConstraint": "^2")", R"("resource": "urn:x:a")"});
const std::string kDir = usage_element({R"("dir": "../w")", R"("publisher": "acme")", R"("name": "widgets")"});
const std::string kKpar =
    usage_element({R"("kparPath": "g.kpar")", R"("publisher": "acme")", R"("name": "gadgets")"}, true);

class RemoveUsage : public ProjectDir {
protected:
    void SetUp() override { write_info(info_with_usages(kFirstA + kB + kSecondA + kDir + kKpar)); }
};

// Every resource usage of the text goes, in declaration order; the rest keep order and members.
TEST_F(RemoveUsage, TakesOutEveryResourceUsageOfTheIri) {
    CapturedLog log;
    const auto removed = remove_usage(project, "urn:x:a");
    ASSERT_TRUE(removed.has_value()) << removed.error().message();
    // The second usage comes back with its constraint `^2`; the constraint plays no part in the
    // match.
    EXPECT_EQ(*removed, (Usages{resource("urn:x:a"), resource("urn:x:a", "^2")}));
    EXPECT_EQ(info(), info_with_usages(kB + kDir + kKpar));
    // Two usages went, but the removal is logged once.
    EXPECT_EQ(log.messages(Level::Info, remove_target), std::vector<std::string>{"    Removing `urn:x:a` from usages"});
}

// Nothing is written when no resource usage has the exact text.
TEST_F(RemoveUsage, ReportsWhatItCannotRemove) {
    // The first two identifiers name the publisher and name of a typed usage, so the error points
    // to the other command. `URN:X:A` differs from a declared text only in letter case and still
    // does not match.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pkg:bundra/acme/widgets",
         "`pkg:bundra/acme/widgets` is declared as a directory usage, not as a resource usage;\nremove it with "
         "`bundra experimental remove <publisher> <name>`"},
        {"pkg:bundra/acme/gadgets",
         "`pkg:bundra/acme/gadgets` is declared as a KPAR path usage, not as a resource usage;\nremove it with "
         "`bundra experimental remove <publisher> <name>`"},
        {"URN:X:A", "could not find usage for `URN:X:A`"},
        {"urn:x:c", "could not find usage for `urn:x:c`"},
    };
    for (const auto& [iri, message] : cases) {
        SCOPED_TRACE(iri);
        const auto removed = remove_usage(project, iri);
        ASSERT_FALSE(removed.has_value());
        EXPECT_EQ(platform::format_error_chain(removed.error()), message);
        EXPECT_EQ(info(), info_with_usages(kFirstA + kB + kSecondA + kDir + kKpar));
    }
}

// Both path forms go by publisher and name; a resource naming the same project stays.
TEST_F(RemoveUsage, TypedUsagesGoByPublisherAndName) {
    const std::string dir_too = usage_element({R"("dir": "g")", R"("publisher": "acme")", R"("name": "gadgets")"});
    const std::string same_iri = usage_element({R"("resource": "pkg:bundra/acme/gadgets")"});
    write_info(info_with_usages(dir_too + same_iri + kKpar));
    CapturedLog log;
    const auto removed = remove_typed_usage(project, "acme", "gadgets");
    ASSERT_TRUE(removed.has_value()) << removed.error().message();
    EXPECT_EQ(*removed, (Usages{directory("g", "acme", "gadgets"), kpar_path("g.kpar", "acme", "gadgets")}));
    // The resource usage is now the last element, hence the `true` that `same_iri` was built
    // without.
    EXPECT_EQ(info(), info_with_usages(usage_element({R"("resource": "pkg:bundra/acme/gadgets")"}, true)));
    EXPECT_EQ(log.messages(Level::Info, remove_target),
              std::vector<std::string>{"    Removing `acme/gadgets` from usages"});

    // The resource `pkg:bundra/acme/gadgets` is still in the file, yet it does not count as a
    // typed usage.
    const auto again = remove_typed_usage(project, "acme", "gadgets");
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(platform::format_error_chain(again.error()), "could not find usage for `acme/gadgets`");
}

// Removing what an add put there gives back the file as it was, down to the last usage.
TEST_F(RemoveUsage, UndoesAnAddByteForByte) {
    // The empty list is the second start, where the added usage is the only one and its removal
    // must restore the empty form.
    for (const std::string& before : {info_with_usages(kFirstA + kB + kSecondA + kDir + kKpar), info_with_usages("")}) {
        write_info(before);
        ASSERT_TRUE(add_usage(project, resource("urn:x:new", "1")).value());
        ASSERT_TRUE(remove_usage(project, "urn:x:new").has_value());
        EXPECT_EQ(info(), before);
    }
}

TEST_F(RemoveUsage, NeedsProjectInformation) {
    std::filesystem::remove(work / ".project.json");
    // Both calls run before the first check, and neither may create the missing file.
    for (const auto& removed : {remove_usage(project, "urn:x:a"), remove_typed_usage(project, "a", "b")}) {
        ASSERT_FALSE(removed.has_value());
        EXPECT_EQ(platform::format_error_chain(removed.error()), "project is missing project information");
    }
    EXPECT_FALSE(std::filesystem::exists(work / ".project.json"));
}

} // namespace
} // namespace bundra::operations
