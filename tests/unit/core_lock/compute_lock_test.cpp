#include "core/lock/compute_lock.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/lock/log_targets.hpp"
#include "core/model/checked_iri.hpp"
#include "core/resolve/memory_resolver.hpp"
#include "core/solve/solver_conflict.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::lock {
namespace {

using namespace testing;
using Memory = project::MemoryProject;
using Resolver = resolve::MemoryResolver<Memory>;
using RawUsage = model::InterchangeProjectUsageRaw;
using Usage = model::InterchangeProjectUsage;
using Provided = std::unordered_map<std::string, int>;

RawUsage raw_uses(std::string iri, std::optional<std::string> constraint = std::nullopt) {
    return RawUsage{RawUsage::Resource{std::move(iri), std::move(constraint)}};
}

Usage uses(const std::string& iri) {
    return Usage{Usage::Resource{model::parse_checked_iri(iri).value(), std::nullopt}};
}

// A project with both records: `symbols` are its index keys in that order.
Memory release(std::string name, std::string version, std::vector<std::string> symbols = {},
               std::vector<RawUsage> usages = {}, std::vector<Source> sources = {}) {
    Memory p;
    p.info = model::InterchangeProjectInfoRaw{};
    p.info->name = std::move(name);
    p.info->version = std::move(version);
    p.info->usage = std::move(usages);
    p.meta = model::InterchangeProjectMetadataRaw{};
    p.meta->created = "2024-01-01T00:00:00Z";
    for (auto& symbol : symbols)
        p.meta->index.insert_or_assign(std::move(symbol), "a.sysml");
    p.recorded_sources = std::move(sources);
    return p;
}

Resolver resolver_of(std::vector<std::pair<std::string, Memory>> projects) {
    Resolver::Map map;
    for (auto& [iri, p] : projects)
        map[iri].push_back(std::move(p));
    return Resolver(std::move(map));
}

// An input entry with the given exports.
Project input_entry(std::string name, std::vector<std::string> exports, std::vector<std::string> usages = {}) {
    Project p = project(std::move(name), std::move(usages));
    p.exports = std::move(exports);
    p.sources = {editable(".")};
    return p;
}

std::set<std::string> solved_iris(const ComputedLock<Memory>& computed) {
    std::set<std::string> iris;
    for (const auto& [iri, p] : computed.solved)
        iris.insert(iri);
    return iris;
}

// The working project uses lib, which uses base (provided: no sources) and git. Every solved
// project gets one entry identified by its IRI alone, with its index keys in their order, its
// version as written and its usages without constraints.
TEST(ComputeLock, AppendsOneEntryPerSolvedProject) {
    auto resolver = resolver_of({
        {"urn:x:lib", release("lib", "1.2.0", {"L"}, {raw_uses("urn:x:base", "^1"), raw_uses("urn:x:git")},
                              {index_kpar("https://index.example/lib/1.2.0/project.kpar", 77, kDigestB),
                               remote_src("https://example.com/lib/", kDigestC)})},
        {"urn:x:base", release("base", "1.0.0+b7", {"B", "A"})},
        {"urn:x:git", release("git", "3.0.0", {}, {}, {remote_git("https://example.com/git.git")})},
    });
    const Provided provided{{"urn:x:base", 0}};
    auto computed = compute_lock(lock_of({input_entry("app", {"App"}, {"urn:x:lib"})}), {uses("urn:x:lib")},
                                 LockBasis{std::move(resolver), provided, project::LockContext{}});
    ASSERT_TRUE(computed.has_value()) << computed.error().message();
    EXPECT_EQ(solved_iris(*computed), (std::set<std::string>{"urn:x:base", "urn:x:git", "urn:x:lib"}));
    ASSERT_EQ(computed->lock.projects.size(), 4u);
    EXPECT_EQ(computed->lock.projects.front().name, "app");
    for (const auto& entry : computed->lock.projects) {
        if (entry.name == "base") {
            EXPECT_EQ(entry.exports, (std::vector<std::string>{"B", "A"})); // the index's order
        }
    }
    EXPECT_EQ(lockfile_text(computed->lock), kHeader + R"(
[[project]]
name = "app"
version = "1.0.0"
exports = [
    "App",
]
identifiers = [
    "urn:x:app",
]
usages = [
    "urn:x:lib",
]
sources = [
    { editable = "." },
]

[[project]]
name = "base"
version = "1.0.0+b7"
exports = [
    "A",
    "B",
]
identifiers = [
    "urn:x:base",
]

[[project]]
name = "git"
version = "3.0.0"
identifiers = [
    "urn:x:git",
]
sources = [
    { remote_git = "https://example.com/git.git" },
]

[[project]]
name = "lib"
version = "1.2.0"
exports = [
    "L",
]
identifiers = [
    "urn:x:lib",
]
usages = [
    "urn:x:base",
    "urn:x:git",
]
sources = [
    { index_kpar = "https://index.example/lib/1.2.0/project.kpar", kpar_size = 77, kpar_digest = ")" +
                                                 kDigestB + R"(" },
    { remote_src = "https://example.com/lib/", checksum = ")" +
                                                 kDigestC + R"(" },
]
)");
}

// Without usages nothing is solved: the input entries come back as they were.
TEST(ComputeLock, NoUsagesGiveTheInputEntriesBack) {
    const Lock input = lock_of({input_entry("app", {"A"}), input_entry("doc", {})});
    auto computed = compute_lock(input, {}, LockBasis{Resolver{}, Provided{}, project::LockContext{}});
    ASSERT_TRUE(computed.has_value());
    EXPECT_EQ(computed->lock, input);
    EXPECT_TRUE(computed->solved.empty());
}

// A solved project under an input entry's first identifier is read and listed but not added again,
// with one Debug record; a later identifier of an input entry does not count.
TEST(ComputeLock, LeavesOutProjectsTheInputAlreadyHolds) {
    Project app = input_entry("app", {"A"}, {"urn:x:app", "urn:x:alias"});
    app.identifiers.push_back("urn:x:alias");
    auto resolver =
        resolver_of({{"urn:x:app", release("app", "2.0.0", {"A"})}, {"urn:x:alias", release("alias", "1.0.0", {"Z"})}});
    CapturedLog log;
    auto computed = compute_lock(lock_of({app}), {uses("urn:x:app"), uses("urn:x:alias")},
                                 LockBasis{std::move(resolver), Provided{}, project::LockContext{}});
    ASSERT_TRUE(computed.has_value()) << computed.error().message();
    EXPECT_EQ(solved_iris(*computed), (std::set<std::string>{"urn:x:alias", "urn:x:app"}));
    ASSERT_EQ(computed->lock.projects.size(), 2u);
    EXPECT_EQ(computed->lock.projects[0], app);
    EXPECT_EQ(computed->lock.projects[1].identifiers, std::vector<std::string>{"urn:x:alias"});
    std::vector<std::string> lock_records;
    for (const auto& entry : log.entries()) {
        if (entry.target == log_targets::lock_command) {
            EXPECT_EQ(entry.level, platform::log::Level::Debug);
            lock_records.push_back(entry.message);
        }
    }
    EXPECT_EQ(lock_records,
              std::vector<std::string>{"not adding project `urn:x:app` (2.0.0) to lock, as lock already contains it"});
}

struct CollisionCase {
    const char* name;
    std::vector<Project> inputs;
    std::vector<std::pair<std::string, Memory>> solvable;
    std::vector<std::string> requested;
    Provided provided;
    // "self S: lib" or "S: app / lib", by the entries' names.
    std::string expected;
};

std::string collision_summary(const ComputeLockError& error) {
    if (const auto* two = std::get_if<ComputeLockError::NameCollision>(&error.variant()))
        return two->error->symbol() + ": " + two->error->first().name + " / " + two->error->second().name;
    if (const auto* one = std::get_if<ComputeLockError::SelfNameCollision>(&error.variant()))
        return "self " + one->error->symbol() + ": " + one->error->project().name;
    if (std::holds_alternative<ComputeLockError::Solver>(error.variant())) return "solver";
    return "other: " + error.message();
}

// Which collision wins, and which entries it names.
TEST(ComputeLock, RefusesSymbolsExportedTwice) {
    const std::vector<CollisionCase> cases = {
        {"two input entries", {input_entry("app", {"S"}), input_entry("doc", {"T", "S"})}, {}, {}, {}, "S: app / doc"},
        {"one input entry twice", {input_entry("app", {"S", "T", "S"})}, {}, {}, {}, "S: app / app"},
        {"a solved project and an input entry",
         {input_entry("app", {"A", "S"})},
         {{"urn:x:lib", release("lib", "1.0.0", {"S"})}},
         {"urn:x:lib"},
         {},
         "S: app / lib"},
        {"a provided project and an input entry",
         {input_entry("app", {"S"})},
         {{"urn:x:lib", release("lib", "1.0.0", {"S"})}},
         {"urn:x:lib"},
         {{"urn:x:lib", 0}},
         "S: app / lib"},
        {"the solver fails before the inputs are looked at",
         {input_entry("app", {"S"}), input_entry("doc", {"S"})},
         {},
         {"urn:x:missing"},
         {},
         "solver"},
    };
    for (const auto& c : cases) {
        std::vector<Usage> usages;
        for (const auto& iri : c.requested)
            usages.push_back(uses(iri));
        auto computed = compute_lock(lock_of(c.inputs), std::move(usages),
                                     LockBasis{resolver_of(c.solvable), c.provided, project::LockContext{}});
        ASSERT_FALSE(computed.has_value()) << c.name;
        EXPECT_EQ(collision_summary(computed.error()), c.expected) << c.name;
    }
}

// A metadata index holds each symbol once, so an entry listing one twice is refused by the
// assembly itself: as its own collision, not as one with an entry before it.
TEST(LockAssembly, NamesAnEntryThatListsASymbolTwiceOnItsOwn) {
    auto assembly = LockAssembly::over(lock_of({input_entry("app", {"A"})}));
    ASSERT_TRUE(assembly.has_value());
    EXPECT_TRUE(assembly->has_input_identifier("urn:x:app"));
    EXPECT_FALSE(assembly->has_input_identifier("urn:x:ap"));
    ASSERT_TRUE(assembly->append(input_entry("lib", {"L"})).has_value());
    // An appended entry's symbols are taken from then on; its identifiers are not input ones.
    auto later = assembly->append(input_entry("late", {"L"}));
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(collision_summary(later.error()), "L: lib / late");
    EXPECT_FALSE(assembly->has_input_identifier("urn:x:lib"));

    auto refused = assembly->append(input_entry("dup", {"T", "S", "S"}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(collision_summary(refused.error()), "self S: dup");
    EXPECT_EQ(refused.error().message(), "symbol name `S` is exported more than once by the same project:\n"
                                         "name = \"dup\"\nversion = \"1.0.0\"\nexports = [\n    \"T\",\n    \"S\",\n"
                                         "    \"S\",\n]\nidentifiers = [\n    \"urn:x:dup\",\n]\n"
                                         "sources = [\n    { editable = \".\" },\n]\n");
    // The refused entry's symbols stay free.
    EXPECT_TRUE(assembly->append(input_entry("fine", {"T", "S"})).has_value());
}

// The collision's text shows both whole entries, the new one as it would be written.
TEST(ComputeLock, CollisionTextShowsBothEntries) {
    auto computed =
        compute_lock(lock_of({input_entry("app", {"S"})}), {uses("urn:x:lib")},
                     LockBasis{resolver_of({{"urn:x:lib", release("lib", "1.0.0", {"S"}, {}, {remote_git("g")})}}),
                               Provided{}, project::LockContext{}});
    ASSERT_FALSE(computed.has_value());
    EXPECT_EQ(
        platform::format_error_chain(computed.error()),
        "symbol name `S` is exported more than once in lockfile:\nproject 1:\n"
        "name = \"app\"\nversion = \"1.0.0\"\nexports = [\n    \"S\",\n]\nidentifiers = [\n    \"urn:x:app\",\n]\n"
        "sources = [\n    { editable = \".\" },\n]\n"
        "\nproject 2:\n"
        "name = \"lib\"\nversion = \"1.0.0\"\nexports = [\n    \"S\",\n]\nidentifiers = [\n    \"urn:x:lib\",\n]\n"
        "sources = [\n    { remote_git = \"g\" },\n]\n");
}

// A solved project that cannot make an entry ends the computation with its own text.
TEST(ComputeLock, RefusesIncompleteAndInvalidDependencies) {
    Memory no_meta = release("lib", "1.0.0");
    no_meta.meta.reset();
    Memory bad_website = release("lib", "1.0.0");
    bad_website.info->website = "no scheme";
    const std::vector<std::pair<Memory, std::string>> cases = {
        {no_meta, "incomplete project urn:x:lib: missing meta"},
        {bad_website, "project `urn:x:lib` has invalid metadata  caused by: invalid website (`website` field in "
                      "`.project.json`) `no scheme`\n  caused by: no scheme found in an absolute IRI\n"},
    };
    for (const auto& [dependency, text] : cases) {
        auto computed =
            compute_lock(lock_of({input_entry("app", {})}), {uses("urn:x:lib")},
                         LockBasis{resolver_of({{"urn:x:lib", dependency}}), Provided{}, project::LockContext{}});
        ASSERT_FALSE(computed.has_value()) << text;
        EXPECT_EQ(platform::format_error_chain(computed.error()), text);
    }
}

// A project whose information disappeared after the solve read it.
TEST(ComputeLock, ASolvedProjectWithoutInformationIsIncomplete) {
    Memory empty;
    auto entry = solved_lock_entry("urn:x:lib", empty, false, project::LockContext{});
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().message(), "incomplete project urn:x:lib: missing info");
}

// The solver's failure is kept whole: its text, unchanged and without causes, and its conflicts.
TEST(ComputeLock, PassesTheSolverFailureThrough) {
    auto computed =
        compute_lock(lock_of({}), {uses("urn:x:lib")},
                     LockBasis{resolver_of({{"urn:x:lib", release("lib", "1.0.0", {}, {raw_uses("urn:x:base", "^2")})},
                                            {"urn:x:base", release("base", "1.0.0")}}),
                               Provided{}, project::LockContext{}});
    ASSERT_FALSE(computed.has_value());
    const auto* solver = std::get_if<ComputeLockError::Solver>(&computed.error().variant());
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(platform::format_error_chain(computed.error()), solver->error.message());
    EXPECT_EQ(computed.error().source(), nullptr);
    EXPECT_EQ(solver->error.message(),
              "failed to satisfy usage constraints:\nBecause IRI `urn:x:lib` depends on IRI `urn:x:base` (^2) no valid "
              "alternatives and requested project(s) alternative nr 0 depends on IRI `urn:x:lib`, version solving "
              "failed.\n");
    EXPECT_FALSE(solve::solver_error_conflicts(solver->error).empty());
}

} // namespace
} // namespace bundra::lock
