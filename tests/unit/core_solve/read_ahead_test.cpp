#include "core/solve/solve_usages.hpp"

#include "platform/log/logger.hpp"
#include "tests/unit/core_solve/memory_projects.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using namespace testing;

// One line per thing seen, in the order seen: "ahead X" when a request is started ahead,
// "answer X" when the resolver hands out X's answer (read ahead or not), and "record ..." when a
// record reaches the logger.
using Seen = std::vector<std::string>;

// Writes records into the same list as the resolver's events.
class SeenLogger final : public platform::log::Logger {
public:
    explicit SeenLogger(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    bool enabled(platform::log::Level, std::string_view) const override { return true; }
    void log(const platform::log::Record& record) override {
        if (record.target == "read_ahead_test") seen_->push_back("record " + std::string(record.message));
    }

private:
    std::shared_ptr<Seen> seen_;
};

// A memory resolver whose answers, as a package index's, may be read as soon as asked for ahead
// (`reads_ahead`), writing a record for each answer it reads (unless `quiet`); the answer of a
// package in `unreadable` fails to parse. With `takes`, an answer read ahead can be taken at its
// turn without reading it again ("taken X").
struct AnsweringResolver {
    using Inner = resolve::MemoryResolver<FlaggedMemoryProject>;
    using Candidate = Inner::Candidate;
    using Candidates = Inner::Candidates;
    using Error = platform::MessageError;

    Inner inner;
    bool reads_ahead = true;
    bool quiet = false;
    bool takes = false;
    std::set<std::string> unreadable = {};
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();

    resolve::ResolveResult<AnsweringResolver> resolve(const resolve::ResolvableUsage& usage) const {
        const std::string key = resolve::memory_resolver_key(usage).value_or("");
        seen->push_back("answer " + key);
        if (!quiet) platform::log::debug("read_ahead_test", "read the versions of {}", key);
        if (unreadable.contains(key)) return std::unexpected(Error("expected value at line 1 column 1 of " + key));
        return *inner.resolve(usage);
    }
    bool prefetch(const resolve::ResolvableUsage& usage) const {
        seen->push_back("ahead " + resolve::memory_resolver_key(usage).value_or(""));
        return true;
    }
    bool resolves_from_requests_ahead(const resolve::ResolvableUsage&) const { return reads_ahead; }
    bool take_read_ahead(const resolve::ResolvableUsage& usage) const {
        if (takes) seen->push_back("taken " + resolve::memory_resolver_key(usage).value_or(""));
        return takes;
    }
};

Seen starting_with(const Seen& seen, std::string_view prefix) {
    Seen found;
    std::ranges::copy_if(seen, std::back_inserter(found), [&](const auto& line) { return line.starts_with(prefix); });
    return found;
}

std::ptrdiff_t place(const Seen& seen, const std::string& line) {
    return std::ranges::find(seen, line) - seen.begin();
}

struct Solved {
    std::map<std::string, std::string> versions; // empty on failure
    std::string error;                           // empty on success
    Seen seen;
};

Solved solve_with(AnsweringResolver resolver, std::vector<model::InterchangeProjectUsage> usages) {
    const auto seen = resolver.seen;
    const platform::log::ScopedLoggerForTesting logging(std::make_shared<SeenLogger>(seen),
                                                        platform::log::LevelFilter::Trace);
    auto solved = solve_usages(std::move(usages), std::nullopt, std::move(resolver));
    Solved run{{}, {}, *seen};
    if (solved)
        run.versions = versions_of(*solved);
    else
        run.error = solved.error().message();
    return run;
}

// Two chains below the root, `a → b → c → d` and `x → y → z`, and one version of `a` the
// solver gives up (it needs `gone`, which no answer can be read for).
AnsweringResolver::Inner chains() {
    return AnsweringResolver::Inner(
        {{"urn:kpar:a",
          {indexed("urn:kpar:a", "1.1.0", {raw_uses("urn:kpar:b"), raw_uses("urn:kpar:pin", "=2.0.0")}),
           indexed("urn:kpar:a", "1.0.0", {raw_uses("urn:kpar:b")})}},
         {"urn:kpar:b", {indexed("urn:kpar:b", "1.0.0", {raw_uses("urn:kpar:c")})}},
         {"urn:kpar:c", {indexed("urn:kpar:c", "1.0.0", {raw_uses("urn:kpar:d")})}},
         {"urn:kpar:d", {indexed("urn:kpar:d", "1.0.0")}},
         {"urn:kpar:x", {indexed("urn:kpar:x", "1.0.0", {raw_uses("urn:kpar:y")})}},
         {"urn:kpar:y", {indexed("urn:kpar:y", "1.0.0", {raw_uses("urn:kpar:z")})}},
         {"urn:kpar:z", {indexed("urn:kpar:z", "1.0.0")}},
         {"urn:kpar:pin", {indexed("urn:kpar:pin", "1.0.0")}}});
}

std::vector<model::InterchangeProjectUsage> root_usages() {
    return {resource_usage("urn:kpar:a", "^1"), resource_usage("urn:kpar:x")};
}

// Answers asked for ahead are read before the solver comes to them, and what their likely
// version uses is asked for at once: the chains are followed ahead of the solver. The solution,
// the records and their order are those of a solve that reads each answer only at its turn.
TEST(SolverReadAhead, FollowsChainsAheadOfTheSolverWithTheSameRecords) {
    AnsweringResolver at_turn{chains()};
    at_turn.reads_ahead = false;
    const Solved one_at_a_time = solve_with(std::move(at_turn), root_usages());
    const Solved ahead = solve_with(AnsweringResolver{chains()}, root_usages());

    ASSERT_EQ(ahead.error, "");
    EXPECT_EQ(ahead.versions, one_at_a_time.versions);
    EXPECT_EQ(starting_with(ahead.seen, "record "), starting_with(one_at_a_time.seen, "record "));

    // What b uses was asked for before the solver came to b: b's answer was read ahead.
    EXPECT_LT(place(ahead.seen, "ahead urn:kpar:c"), place(ahead.seen, "record read the versions of urn:kpar:b"));
    EXPECT_GT(place(one_at_a_time.seen, "ahead urn:kpar:c"),
              place(one_at_a_time.seen, "record read the versions of urn:kpar:b"));
}

// The answer of `pin`, read ahead for the version of `a` the solver would choose, does not
// parse. When the solver then needs `pin`, the failure and the records before it are those of
// reading `pin` at its turn; when another usage keeps the solver from that version, nothing of
// `pin` is ever reported.
TEST(SolverReadAhead, AnAnswerReadAheadFailsOnlyWhereTheSolverAsksForIt) {
    struct Case {
        const char* name;
        std::vector<model::InterchangeProjectUsage> usages;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"needed", root_usages(), true},
        {"never needed", {resource_usage("urn:kpar:a", "^1"), resource_usage("urn:kpar:x"),
                          resource_usage("urn:kpar:b", "=1.0.0"), resource_usage("urn:kpar:a", "=1.0.0")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringResolver at_turn{chains()};
        at_turn.reads_ahead = false;
        at_turn.unreadable = {"urn:kpar:pin"};
        AnsweringResolver ahead_resolver{chains()};
        ahead_resolver.unreadable = {"urn:kpar:pin"};
        const Solved one_at_a_time = solve_with(std::move(at_turn), c.usages);
        const Solved ahead = solve_with(std::move(ahead_resolver), c.usages);

        EXPECT_EQ(ahead.error, one_at_a_time.error);
        EXPECT_EQ(!ahead.error.empty(), c.fails);
        EXPECT_EQ(ahead.versions, one_at_a_time.versions);
        EXPECT_EQ(starting_with(ahead.seen, "record "), starting_with(one_at_a_time.seen, "record "));
        const auto reported = place(ahead.seen, "record read the versions of urn:kpar:pin");
        EXPECT_EQ(reported < std::ssize(ahead.seen), c.fails);
        // pin's answer was read ahead, before the solver read z's.
        EXPECT_LT(place(ahead.seen, "answer urn:kpar:pin"), place(ahead.seen, "record read the versions of urn:kpar:z"));
    }
}

// An answer read ahead stands for the solver's reading when the resolver takes it: each package is
// read once, and the records of the reading come at its turn, in the order a reading made then
// writes them. A resolver that cannot take it reads again at its turn, records and all. The
// solution is the same each way.
TEST(SolverReadAhead, AnAnswerReadAheadIsReadOnceWhenTakenAtItsTurn) {
    struct Case {
        const char* name;
        bool quiet;
        bool takes;
        bool read_once;
    };
    const Case cases[] = {
        {"quiet, taken", true, true, true},
        {"with records, taken", false, true, true},
        {"not taken", true, false, false},
        {"with records, not taken", false, false, false},
    };
    AnsweringResolver at_turn{chains()};
    at_turn.reads_ahead = false;
    const Solved one_at_a_time = solve_with(std::move(at_turn), root_usages());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringResolver resolver{chains()};
        resolver.quiet = c.quiet;
        resolver.takes = c.takes;
        const Solved ahead = solve_with(std::move(resolver), root_usages());

        ASSERT_EQ(ahead.error, "");
        EXPECT_EQ(ahead.versions, one_at_a_time.versions);
        if (!c.quiet) {
            EXPECT_EQ(starting_with(ahead.seen, "record "), starting_with(one_at_a_time.seen, "record "));
        }
        const Seen answers = starting_with(ahead.seen, "answer ");
        const std::set<std::string> packages(answers.begin(), answers.end());
        EXPECT_EQ(answers.size() == packages.size(), c.read_once);
        EXPECT_EQ(!starting_with(ahead.seen, "taken ").empty(), c.takes);
    }
}

} // namespace
} // namespace bundra::solve
