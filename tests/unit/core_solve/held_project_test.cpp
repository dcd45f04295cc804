#include "core/solve/held_project.hpp"
#include "core/solve/solve_usages.hpp"

#include "core/project/client_fetcher.hpp"
#include "core/resolve/candidate_sequence.hpp"
#include "core/resolve/infallible.hpp"
#include "platform/http/client.hpp"

#include "tests/unit/core_solve/memory_projects.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using namespace testing;
using Url = platform::url::Url;
// An index version, or a project handed in, ahead of the standard resolver's kinds.
using Choice = resolve::PriorityCandidate<FlaggedMemoryProject, resolve::ResolvedProject>;

// The files of a version lie under an index nothing listens on: nothing here is ever fetched.
constexpr std::string_view kIndexRoot = "http://127.0.0.1:1/";

resolve::ResolvedProject index_version(const std::string& name, const std::string& version,
                                       std::vector<RawUsage> usages = {}) {
    static const std::shared_ptr<const project::RemoteFetcher> sender =
        std::make_shared<project::ClientFetcher>(platform::http::build_http_client().value());
    const std::string dir = std::string(kIndexRoot) + name + "/" + version + "/";
    index::CheckedVersionEntry entry{platform::semver::Version::parse(version).value(), std::move(usages), 1,
                                     std::string(64, '0'), index::VersionStatus::Available};
    auto project = index::IndexEntryProject::create(Url::parse(dir + "project.kpar").value(),
                                                    Url::parse(dir + ".project.json").value(),
                                                    Url::parse(dir + ".meta.json").value(), std::move(entry), sender);
    return resolve::ResolvedProject(
        resolve::ResolvedProject::IndexProject{{std::move(project).value(), project::make_runtime()}});
}

// What a candidate is: its side, its kind and version, and for an index version the URL of its
// `.project.json`, which names the version it was made for.
std::string held_kind(const Choice& choice) {
    if (const auto* higher = std::get_if<Choice::Higher>(&choice.variant()))
        return "handed in " + higher->candidate.info->version;
    const auto& kind = std::get<Choice::Lower>(choice.variant()).candidate.kind();
    if (const auto* index = std::get_if<resolve::ResolvedProject::IndexProject>(&kind)) {
        const auto& entry = index->project.inner();
        return "index " + entry.entry().version.to_string() + " at " + entry.info_url().href();
    }
    if (const auto* dangling = std::get_if<resolve::ResolvedProject::DanglingLocalProject>(&kind))
        return "installed at " + dangling->project.project_path;
    return "another kind";
}

// Every kind comes back as it went in, whether looked at before it is taken or not; a project
// looked at stays where it was first seen while the list holding it grows and moves.
TEST(HeldProject, HandsBackTheProjectHeldAndKeepsItInPlaceOnceLookedAt) {
    struct Case {
        std::string name;
        std::function<Choice()> make;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"an index version", [] { return Choice(Choice::Lower{index_version("lib", "1.2.0")}); },
         "index 1.2.0 at http://127.0.0.1:1/lib/1.2.0/.project.json"},
        {"a project handed in", [] { return Choice(Choice::Higher{release("urn:kpar:lib", "3.0.0")}); },
         "handed in 3.0.0"},
        {"an installed copy",
         [] {
             return Choice(Choice::Lower{resolve::ResolvedProject(
                 resolve::ResolvedProject::DanglingLocalProject{project::LocalSrcProject::at("/env/lib")})});
         },
         "installed at /env/lib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(held_kind(HeldProject<Choice>(c.make()).take()), c.expected);

        std::vector<HeldProject<Choice>> list;
        list.emplace_back(c.make());
        const Choice* seen = &*list.front();
        EXPECT_EQ(held_kind(*seen), c.expected);
        for (int more = 0; more < 100; ++more)
            list.emplace_back(c.make());
        EXPECT_EQ(&*list.front(), seen);
        EXPECT_EQ(held_kind(std::move(list.front()).take()), c.expected);
    }
}

// Index versions beside projects handed in, with usages of their own.
struct MixedResolver {
    using Candidate = Choice;
    using Candidates = resolve::CandidateList<Choice>;
    using Error = resolve::Infallible;

    resolve::ResolveResult<MixedResolver> resolve(const resolve::ResolvableUsage& usage) const {
        using Outcome = resolve::ResolutionOutcome<Candidates>;
        const std::string key = resolve::memory_resolver_key(usage).value_or("");
        std::vector<Choice> items;
        if (key == "urn:kpar:app") {
            items.emplace_back(Choice::Higher{release("urn:kpar:app", "1.0.0", {raw_uses("urn:kpar:lib", "<1.5.0")})});
        } else if (key == "urn:kpar:lib") {
            for (const char* version : {"2.0.0", "1.5.0", "1.2.0", "1.0.0"})
                items.emplace_back(Choice::Lower{index_version("lib", version, {raw_uses("urn:kpar:base", "^1")})});
        } else if (key == "urn:kpar:base") {
            items.emplace_back(Choice::Lower{index_version("base", "1.1.0")});
            items.emplace_back(Choice::Lower{index_version("base", "1.0.0")});
        } else {
            return Outcome(Outcome::NotFound{"not listed"});
        }
        return Outcome(Outcome::Resolved{Candidates(std::move(items))});
    }
};

// The solver takes each chosen version by its place in a list it mostly never looks at: what it
// hands back is the very version chosen, of the side that offered it.
TEST(HeldProject, ASolveHandsBackTheChosenVersionsOfEachSide) {
    auto solved = solve_usages({resource_usage("urn:kpar:lib", "^1"), resource_usage("urn:kpar:app")}, std::nullopt,
                               MixedResolver{});
    ASSERT_TRUE(solved.has_value()) << solved.error().message();
    std::map<std::string, std::string> chosen;
    for (const auto& [iri, project] : *solved)
        chosen.emplace(iri, held_kind(project));
    EXPECT_EQ(chosen, (std::map<std::string, std::string>{
                          {"urn:kpar:app", "handed in 1.0.0"},
                          {"urn:kpar:base", "index 1.1.0 at http://127.0.0.1:1/base/1.1.0/.project.json"},
                          {"urn:kpar:lib", "index 1.2.0 at http://127.0.0.1:1/lib/1.2.0/.project.json"},
                      }));
}

} // namespace
} // namespace bundra::solve
