/*
 * Checks how a usage is looked up in memory and how two resolvers are stacked so that the lower
 * one answers for the higher one's misses. Scripted resolvers return fixed answers and count their
 * calls, while a capturing logger records what the stack reports, so a case can show the answer,
 * who was asked and what was logged. Later tests nest one stack in another and read real projects
 * through it, to show that results and failures stay marked with the side they came from.
 */
#include "core/resolve/memory_resolver.hpp"
#include "core/resolve/priority_resolver.hpp"

#include "resolve_test_support.hpp"
#include "scripted_resolver.hpp"
#include "usage_fixtures.hpp"

#include "core/model/identifier_checks.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/memory_project.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using namespace resolve_test;
using platform::log::CaptureLogger;
using platform::log::LevelFilter;
using platform::log::ScopedLoggerForTesting;

// Builds the smallest project the tests need: a name, the fixed version 1.0.0, empty metadata and
// optional source files keyed by path. Candidates are told apart by name alone.
project::MemoryProject memory_project(std::string name, std::map<std::string, std::string> files = {}) {
    project::MemoryProject p;
    // A value has to be in place before the arrow accesses below may write into it.
    p.info = model::InterchangeProjectInfoRaw{};
    p.info->name = std::move(name);
    p.info->version = "1.0.0";
    p.meta = model::InterchangeProjectMetadataRaw{};
    p.files = std::move(files);
    return p;
}

using Memory = MemoryResolver<project::MemoryProject>;
using Local = MemoryResolver<project::LocalSrcProject>;

// Checked while compiling: a stack of resolvers meets the same concept as a single one, which is
// what lets a stack serve as the lower side of another and form longer chains.
static_assert(UsageResolver<Memory>);
static_assert(UsageResolver<PriorityResolver<Memory, PriorityResolver<Local, ScriptedResolver>>>);
// Candidates of two project kinds are projects themselves.
static_assert(project::ProjectReader<PriorityResolver<Memory, Local>::Candidates::Item>);

// Drains the candidates, so a second call on the same object cannot be expected to find them
// again. The order is kept, because the cases compare whole lists.
template <class S>
std::vector<std::string> names(S& candidates) {
    std::vector<std::string> found;
    for (const auto& project : drain_candidates(candidates))
        found.push_back(project.info->name);
    return found;
}

TEST(MemoryResolver, LooksTheUsagesProjectIdentifierUp) {
    // The same function that makes this map key is expected to be matched by the lookup of
    // directory and archive usages, which carry a publisher and a name but no IRI.
    const std::string purl = model::path_usage_identifier("acme", "demo");
    const Memory resolver(Memory::Map{
        {"urn:kpar:a", {memory_project("a1"), memory_project("a2")}},
        {"urn:kpar:empty", {}},
        {purl, {memory_project("demo")}},
    });
    struct Case {
        ResolvableUsage usage;
        std::string answer;
        std::vector<std::string> names;
    };
    // Keys are compared exactly: another letter case or a trailing slash is a miss. A key with an
    // empty list still counts as resolved, with no candidates, which differs from an unknown key.
    // Adding a version constraint leaves the answer for `urn:kpar:a` as it was.
    const std::vector<Case> cases = {
        {iri_usage("urn:kpar:a"), "Resolved", {"a1", "a2"}},
        {iri_usage("urn:kpar:a", "^1.0"), "Resolved", {"a1", "a2"}},
        {iri_usage("urn:kpar:empty"), "Resolved", {}},
        {iri_usage("urn:kpar:A"), "NotFound: project is not present in this memory resolver", {}},
        {iri_usage("urn:kpar:a/"), "NotFound: project is not present in this memory resolver", {}},
        // The path forms are found under the identifier their publisher and name make.
        {dir_usage("../demo", "acme", "demo"), "Resolved", {"demo"}},
        {kpar_usage("demo.kpar", "acme", "demo", "/w"), "Resolved", {"demo"}},
        {iri_usage(purl), "Resolved", {"demo"}},
        {unknown_usage(), "UnsupportedUsageType: unrecognized usage with `mystery`", {}},
    };
    for (const auto& c : cases) {
        auto answer = resolver.resolve(c.usage);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer_text(*answer), c.answer) << c.usage.display();
        // Candidates exist only for a resolved answer, so the pointer is null for the other
        // outcomes and their name lists are not compared.
        if (auto* candidates = answer->candidates()) {
            EXPECT_EQ(names(*candidates), c.names) << c.usage.display();
        }
    }
    // Resolving copies: the stored lists stay whole.
    auto again = resolver.resolve(iri_usage("urn:kpar:a"));
    EXPECT_EQ(names(*again->candidates()), (std::vector<std::string>{"a1", "a2"}));
}

using Priority = PriorityResolver<ScriptedResolver, ScriptedResolver>;

// "higher:" or "lower:" and the item.
std::vector<std::string> sided_items(Priority::Candidates& candidates) {
    // An item is first pushed as its plain text and then gets its side put in front, so a
    // candidate `h1` of the higher resolver becomes `higher:h1`. An error inside the list is an
    // item too and is marked the same way.
    std::vector<std::string> items;
    for (const auto& item : drain_candidates(candidates)) {
        std::visit([&](const auto& side) { items.push_back(item_text(side.candidate)); }, item.variant());
        items.back().insert(0, item.is_higher() ? "higher:" : "lower:");
    }
    return items;
}

TEST(PriorityResolver, AsksTheLowerResolverOnlyWhenTheHigherDoesNotResolve) {
    // One row gives both scripted sides and what must follow from them: the answer, the items with
    // their side, the number of calls to the lower side and the log messages in order.
    struct Case {
        std::string name;
        ScriptedResolver higher;
        ScriptedResolver lower;
        std::string answer;
        std::vector<std::string> items;
        int lower_calls;
        std::vector<std::string> records;
    };
    // The usage is made with `1.2` but displayed as `^1.2`, since a bare version requirement means
    // the caret form.
    const std::string u = "IRI `urn:kpar:a` (^1.2)";
    // Resolving to an empty list still counts as resolving, so the lower side is not asked. The
    // three kinds of miss all lead to the lower side, and each has its own log wording. An error
    // among the lower candidates is passed on as an item and does not turn the answer into a
    // failure.
    const std::vector<Case> cases = {
        {"higher resolves", resolves({"h1", "h2"}), resolves({"l1"}), "Resolved", {"higher:h1", "higher:h2"}, 0, {}},
        {"higher resolves to nothing", resolves({}), resolves({"l1"}), "Resolved", {}, 0, {}},
        {"higher unsupported",
         unsupported("not mine"),
         resolves({"l1", std::unexpected(StubError("bad"))}),
         "Resolved",
         {"lower:l1", "lower:error: bad"},
         1,
         {"higher priority resolver rejected usage " + u + ": not mine"}},
        {"higher not found",
         not_found("nowhere"),
         resolves({"l1"}),
         "Resolved",
         {"lower:l1"},
         1,
         {"higher priority resolver did not find usage " + u + ": nowhere"}},
        {"higher unresolvable",
         unresolvable("refused"),
         resolves({"l1"}),
         "Resolved",
         {"lower:l1"},
         1,
         {"cannot resolve usage " + u + ": refused"}},
        // Only the lower reason reaches the caller.
        {"both miss",
         not_found("nowhere"),
         unresolvable("refused below"),
         "Unresolvable: refused below",
         {},
         1,
         {"higher priority resolver did not find usage " + u + ": nowhere"}},
        {"lower unsupported",
         unsupported("a"),
         unsupported("b"),
         "UnsupportedUsageType: b",
         {},
         1,
         {"higher priority resolver rejected usage " + u + ": a"}},
    };
    for (const auto& c : cases) {
        // A fresh logger for each case keeps the records of one case out of the next; the scope
        // object puts it in force until the end of the iteration.
        auto logger = std::make_shared<CaptureLogger>();
        ScopedLoggerForTesting scope(logger, LevelFilter::Debug);
        // The scripted sides are copied into the resolver, yet the counts are read below through
        // the originals. That works because the counter is held through a pointer that the copies
        // share.
        const Priority resolver{c.higher, c.lower};
        auto answer = resolver.resolve(iri_usage("urn:kpar:a", "1.2"));
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(answer_text(*answer), c.answer) << c.name;
        if (auto* candidates = answer->candidates()) {
            EXPECT_EQ(sided_items(*candidates), c.items) << c.name;
        }
        // The higher side is asked exactly once whatever it answers, so a miss is not retried.
        EXPECT_EQ(*c.higher.calls, 1) << c.name;
        EXPECT_EQ(*c.lower.calls, c.lower_calls) << c.name;
        EXPECT_EQ(logger->messages(), c.records) << c.name;
        // The texts are already compared as a list; this loop adds the level and the target, which
        // log filters depend on.
        for (const auto& entry : logger->entries()) {
            EXPECT_EQ(entry.level, platform::log::Level::Debug);
            EXPECT_EQ(entry.target, "bundra_core::resolve::priority");
        }
    }
}

TEST(PriorityResolver, LogsNothingUnlessDebugRecordsAreEnabled) {
    auto logger = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(logger, LevelFilter::Info);
    // The same miss that leaves one record at debug level in the test above, so an empty log here
    // is due to the level and not to the answer.
    const Priority resolver{not_found("nowhere"), resolves({"l1"})};
    ASSERT_TRUE(resolver.resolve(iri_usage("urn:kpar:a")).has_value());
    EXPECT_TRUE(logger->entries().empty());
}

// A failure is the side's own, printed exactly as it; only the debug form names the side.
TEST(PriorityResolver, CarriesEachSidesFailureUnderItsOwnVariant) {
    struct Case {
        Priority resolver;
        bool higher;
        std::string debug;
        int lower_calls;
    };
    // In the first case the lower side would have resolved, yet it is not called: a failure of the
    // higher side ends the search, unlike a miss. In the second the higher side misses, so the
    // lower one is called once and its failure is returned.
    const std::vector<Case> cases = {
        {{failing("higher broke"), resolves({"l1"})}, true, R"(Higher("higher broke"))", 0},
        {{not_found("nowhere"), failing("lower broke")}, false, R"(Lower("lower broke"))", 1},
    };
    for (const auto& c : cases) {
        auto answer = c.resolver.resolve(iri_usage("urn:kpar:a"));
        ASSERT_FALSE(answer.has_value());
        // Alternative 0 of the variant is the higher side.
        EXPECT_EQ(answer.error().variant().index() == 0, c.higher);
        EXPECT_EQ(answer.error().debug(), c.debug);
        EXPECT_EQ(answer.error().message(), c.higher ? "higher broke" : "lower broke");
        // The stub failure has no cause of its own, so a non-null source here would mean that the
        // side wrapper had added itself as a link.
        EXPECT_EQ(answer.error().source(), nullptr);
        EXPECT_EQ(*c.resolver.lower.calls, c.lower_calls);
    }
}

// Memory resolver A, then memory resolver B, then the real sources: each link asks the next
// only on a miss, and a memory resolver above a failing source adds nothing to its failure.
TEST(PriorityResolver, ChainsOfThreeFallThroughLinkByLink) {
    using Inner = PriorityResolver<Memory, ScriptedResolver>;
    using Chain = PriorityResolver<Memory, Inner>;
    // The lower side of the outer link is itself a two-link stack, giving the order A, B, then a
    // scripted source that finds nothing.
    const Chain chain{Memory(Memory::Map{{"urn:kpar:a", {memory_project("from A")}}}),
                      Inner{Memory(Memory::Map{{"urn:kpar:b", {memory_project("from B")}}}), not_found("no source")}};
    auto logger = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(logger, LevelFilter::Debug);

    // The answer is kept in a variable because the candidates are reached through a pointer into
    // it.
    auto from_a = chain.resolve(iri_usage("urn:kpar:a"));
    auto a = from_a->candidates()->next();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(std::get<0>(a->variant()).candidate.info->name, "from A");
    // A hit in the first link writes no record, so the list checked at the end starts with the
    // lookup of `urn:kpar:b`.
    EXPECT_TRUE(logger->entries().empty());

    auto from_b = chain.resolve(iri_usage("urn:kpar:b"));
    auto b = from_b->candidates()->next();
    ASSERT_TRUE(b.has_value());
    // The path through the variants mirrors the chain: alternative 1 is the outer link's lower
    // side, and alternative 0 within it is the inner link's higher side, resolver B.
    EXPECT_EQ(std::get<0>(std::get<1>(b->variant()).candidate.variant()).candidate.info->name, "from B");

    auto neither = chain.resolve(iri_usage("urn:kpar:c"));
    EXPECT_EQ(answer_text(*neither), "NotFound: no source");
    // Three records for two lookups: `urn:kpar:b` misses only in A, while `urn:kpar:c` misses in A
    // and again in B. The last link's own miss is not logged but returned as the answer.
    EXPECT_EQ(logger->messages(), (std::vector<std::string>{
                                      "higher priority resolver did not find usage IRI `urn:kpar:b`: project is not "
                                      "present in this memory resolver",
                                      "higher priority resolver did not find usage IRI `urn:kpar:c`: project is not "
                                      "present in this memory resolver",
                                      "higher priority resolver did not find usage IRI `urn:kpar:c`: project is not "
                                      "present in this memory resolver",
                                  }));

    // The empty memory resolver misses, so the failure comes from below. Its printed chain is the
    // bare reason, with no word about the link above.
    const PriorityResolver<Memory, ScriptedResolver> above_failure{Memory(), failing("index unreachable")};
    auto failed = above_failure.resolve(iri_usage("urn:kpar:a"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(platform::format_error_chain(failed.error()), "index unreachable");
}

// A candidate is read by its own side's operations; its failures come back under that side.
TEST(PriorityResolver, CandidatesAreReadAsTheKindTheirResolverMade) {
    const platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    project_test::write_project(dir.path());
    // A second project directory whose `.project.json` cannot be parsed. It can still be listed as
    // a candidate, because the failure appears only when it is read.
    const std::string broken = platform::fs::join(dir.path(), "broken");
    project_test::write_file(broken, ".project.json", "{ not json");

    const PriorityResolver<Memory, Local> resolver{
        Memory(Memory::Map{{"urn:kpar:mem", {memory_project("mem", {{"src/a.sysml", "package M;"}})}}}),
        Local(Local::Map{
            {"urn:kpar:disk", {project::LocalSrcProject::at(dir.path()), project::LocalSrcProject::at(broken)}}})};

    // The temporary answer lives until the end of the full expression, long enough for the
    // candidate to be taken out of it by value.
    auto mem = resolver.resolve(iri_usage("urn:kpar:mem"))->candidates()->next().value();
    EXPECT_EQ(mem.read_info().value()->name, "mem");
    EXPECT_EQ(mem.read_version().value(), "1.0.0");
    EXPECT_EQ(read_all(mem.read_source("src/a.sysml").value()), "package M;");
    auto missing = mem.read_source("nope");
    ASSERT_FALSE(missing.has_value());
    // Only the prefix naming the side is compared, so the wording of the memory project's own
    // error stays free to change.
    EXPECT_EQ(missing.error().debug().substr(0, 7), "Higher(");

    // The answer is kept because two candidates are drawn from it. They come in the order of the
    // stored list, so the first is the good project and the second the broken one.
    auto disk = resolver.resolve(iri_usage("urn:kpar:disk"));
    auto good = disk->candidates()->next().value();
    EXPECT_EQ(good.read_info().value()->name, "demo");
    EXPECT_EQ(read_all(good.read_source("src/a.sysml").value()), project_test::source_text);
    EXPECT_EQ(good.checksum_canonical_hex().value(),
              project::LocalSrcProject::at(dir.path()).checksum_canonical_hex().value());

    auto bad = disk->candidates()->next().value();
    auto failure = bad.read_project();
    ASSERT_FALSE(failure.has_value());
    // The same directory read without any resolver gives the reference text; the stack may add its
    // side to the debug form only.
    const auto own = project::LocalSrcProject::at(broken).read_project().error();
    EXPECT_EQ(platform::format_error_chain(failure.error()), platform::format_error_chain(own));
    EXPECT_EQ(failure.error().debug().substr(0, 6), "Lower(");
}

} // namespace
} // namespace bundra::resolve
