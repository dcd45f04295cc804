/*
 * Checks how one project is picked from a list of candidates, by greatest version or by an exact
 * requested one, and which error appears when none fits. The helpers build in-memory projects and
 * pass them through the same call, so a test states just the versions, the names and the expected
 * choice. Names serve to tell apart candidates that have the same version.
 */
#include "cli/commands/candidate_version_choice.hpp"
#include "core/project/memory_project.hpp"
#include "core/resolve/candidate_sequence.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

using Item = std::expected<project::MemoryProject, platform::MessageError>;

// The version is stored as raw text, so a string that is not a semantic version can be put in as
// well.
Item candidate(std::string version, std::string name = "lib") {
    project::MemoryProject project;
    project.info = model::InterchangeProjectInfoRaw{.name = std::move(name), .version = std::move(version)};
    return project;
}

std::expected<ChosenCandidate<Item>, platform::ErrorPtr> choose(std::vector<Item> items,
                                                                std::optional<std::string> requested = std::nullopt) {
    resolve::CandidateList<Item> candidates(std::move(items));
    std::optional<platform::semver::Version> parsed;
    // A requested text has to be a valid version here, because value() is called without a check.
    // Both the parsed form and the original text are handed on.
    if (requested) parsed = platform::semver::Version::parse(*requested).value();
    return choose_candidate_by_version(candidates, "IRI `urn:kpar:lib`", parsed, requested);
}

std::string chosen_name(const ChosenCandidate<Item>& chosen) { return chosen.item->info->name; }

TEST(CandidateVersionChoice, GreatestVersionLaterOfEqualOnes) {
    project::MemoryProject no_info;
    // A candidate that is an error, one without project information and one whose version does not
    // parse are passed over without failing the choice. Of the two at 1.1.0 the later one wins,
    // and 1.0.5 at the end shows that being last is not enough.
    auto chosen = choose({candidate("1.0.0"), std::unexpected(platform::MessageError("offline")), candidate("banana"),
                          Item(no_info), candidate("1.1.0", "first"), candidate("1.1.0", "second"),
                          candidate("1.0.5")});
    ASSERT_TRUE(chosen) << chosen.error()->message();
    EXPECT_EQ(chosen->version.to_string(), "1.1.0");
    EXPECT_EQ(chosen_name(*chosen), "second");

    // Only index candidates keep pre-releases away; these are accepted.
    auto prerelease = choose({candidate("1.0.0"), candidate("2.0.0-rc.1")});
    ASSERT_TRUE(prerelease);
    EXPECT_EQ(prerelease->version.to_string(), "2.0.0-rc.1");
}

TEST(CandidateVersionChoice, RequestedVersionMustMatchExactly) {
    // Semantic versioning ignores build metadata when ordering versions, but a request for 1.0.0
    // must still give the candidate without "+b1".
    auto exact = choose({candidate("1.0.0+b1", "with build"), candidate("1.0.0", "plain")}, "1.0.0");
    ASSERT_TRUE(exact);
    EXPECT_EQ(chosen_name(*exact), "plain");

    // A list without the version and an empty list give the same message. The backticks are
    // doubled because the description passed in already contains a pair.
    const std::pair<std::vector<Item>, std::string_view> refusals[] = {
        {{candidate("1.0.0")}, "unable to find interchange project `IRI `urn:kpar:lib`` version 2.0.0"},
        {{}, "unable to find interchange project `IRI `urn:kpar:lib`` version 2.0.0"},
    };
    for (const auto& [items, message] : refusals) {
        auto refused = choose(items, "2.0.0");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error()->message(), message);
    }
    // Without a request the message names no version, even though a candidate was present and
    // merely unreadable.
    auto none = choose({candidate("banana")});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error()->message(), "unable to find interchange project `IRI `urn:kpar:lib``");
}

TEST(CandidateVersionChoice, OnlyPrereleasesAreListedHighestFirstOnce) {
    // The input is neither sorted nor free of duplicates: beta.1 stands before beta.2 and again
    // after it. The message has to list beta.2 first and beta.1 once.
    const std::vector<platform::semver::Version> versions{
        platform::semver::Version::parse("2.0.0-beta.1").value(), platform::semver::Version::parse("2.0.0-beta.2").value(),
        platform::semver::Version::parse("2.0.0-beta.1").value()};
    const auto error = candidate_choice_detail::no_candidate_error("IRI `urn:kpar:lib`", std::nullopt, versions);
    EXPECT_EQ(error->message(), "interchange project `IRI `urn:kpar:lib`` has no released version,\n"
                                "only pre-releases (2.0.0-beta.2, 2.0.0-beta.1); pass the version to use one of them");
}

} // namespace
} // namespace bundra::cli
