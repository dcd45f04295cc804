/*
 * Checks how `info_resolve_candidates` settles on one project among the candidates a resolver
 * offers for a usage. An in-memory resolver supplies projects in a chosen order, and a log capture
 * collects what was reported about those passed over. The comparison follows semantic versions,
 * and a tie goes to the earlier candidate.
 */
#include "core/resolve/info_lookup.hpp"
#include "core/resolve/memory_resolver.hpp"

#include "core/project/memory_project.hpp"
#include "core/resolve/log_targets.hpp"

#include "tests/unit/core_resolve/combined_test_support.hpp"
#include "tests/unit/core_resolve/scripted_resolver.hpp"
#include "tests/unit/core_resolve/usage_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using resolve_test::iri_usage;
using resolve_test::ResolverLog;

// A project in `version`; "-" stands for a project without `.meta.json`.
project::MemoryProject versioned(std::string version) {
    project::MemoryProject p;
    p.info = model::InterchangeProjectInfoRaw{};
    p.info->name = "demo";
    // Returns before the version and the metadata are set, leaving a project that has its info but
    // counts as incomplete.
    if (version == "-") return p;
    p.info->version = std::move(version);
    p.meta = model::InterchangeProjectMetadataRaw{};
    return p;
}

TEST(InfoLookupTest, TheHighestSemanticVersionWinsAndTheOthersAreReported) {
    struct Case {
        std::vector<std::string> versions;
        std::string chosen; // or the error's message
        std::vector<std::string> warnings;
    };
    const std::string skipped = "the following versions were skipped as they are not semantic versions ";
    // Numbers are compared as numbers: `1.10.0` beats `1.2.0`, which a text comparison would
    // reverse. A pre-release ranks below its own release but is not excluded, so `2.0.0-rc.1`
    // beats `1.9.0`. When no version is valid, they are listed in the error and no warning is
    // logged; with no candidates that list is empty.
    const std::vector<Case> cases{
        {{"1.2.0", "not-a-version", "1.10.0"}, "1.10.0", {skipped + "not-a-version"}},
        {{"1.0.0-rc.1", "1.0.0"}, "1.0.0", {}},
        {{"2.0.0-rc.1", "1.9.0"}, "2.0.0-rc.1", {}},
        {{"latest", "nightly"}, "none of the following found versions are valid semantic versions latest, nightly", {}},
        {{"-", "0.1.0"}, "0.1.0", {"ignoring a project because: project has .project.json but not .meta.json"}},
        {{}, "none of the following found versions are valid semantic versions ", {}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps warnings of earlier rows out of the comparison.
        ResolverLog log;
        std::vector<project::MemoryProject> projects;
        for (const std::string& version : c.versions)
            projects.push_back(versioned(version));
        MemoryResolver<project::MemoryProject> resolver({{"urn:demo", projects}});
        auto found = info_resolve_candidates(iri_usage("urn:demo"), resolver);
        // The chosen version and the error message share one column, since a case produces one or
        // the other.
        EXPECT_EQ(found ? found->info.version : found.error().message(), c.chosen);
        EXPECT_EQ(log.at(log_targets::info), c.warnings);
    }
}

TEST(InfoLookupTest, OfEqualVersionsTheFirstStaysAndUnresolvedUsagesAreNamed) {
    // The versions are equal, so the description is the one thing that tells which project was
    // kept.
    auto first = versioned("2.0.0"), second = versioned("2.0.0");
    first.info->description = "first";
    MemoryResolver<project::MemoryProject> resolver({{"urn:demo", {first, second}}});
    EXPECT_EQ(info_resolve_candidates(iri_usage("urn:demo"), resolver)->info.description, "first");
    auto missing = info_resolve_candidates(iri_usage("urn:other"), resolver);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(),
              "IRI `urn:other` was not found: project is not present in this memory resolver");
}

} // namespace
} // namespace bundra::resolve
