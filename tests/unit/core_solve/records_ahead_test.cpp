#include "core/solve/records_ahead.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

// The files asked for ahead, in order, and those whose answers are in (all, with `answer_at_once`).
struct AskedFiles {
    std::vector<std::string> asked;
    std::set<std::string> answered;
    bool answer_at_once = true;
};

// A version, named "package@version", that writes down when its files are asked for.
struct JournaledProject {
    std::string name;
    std::shared_ptr<AskedFiles> journal;

    bool ask_files_ahead() const {
        journal->asked.push_back(name);
        return true;
    }
    bool read_files_answered_ahead() const { return journal->answer_at_once || journal->answered.contains(name); }
};

using Records = RecordsAhead<JournaledProject>;

// Feeds choices to `records`, reading the answers in after each as the solver does: "a@2" chooses
// version 2 of a, "+N" makes N choices of packages met once each (named "other…", left out of
// `asked_named`).
class ChoiceScript {
public:
    explicit ChoiceScript(Records& records) : records_(records) {}

    void run(const std::vector<std::string>& script) {
        for (const auto& step : script) {
            if (step.starts_with("+")) {
                for (int i = std::stoi(step.substr(1)); i > 0; --i)
                    choose("other" + std::to_string(others_++) + "@1");
            } else {
                choose(step);
            }
        }
    }

    // The versions asked for so far, but those of the packages met once.
    std::vector<std::string> asked_named() const {
        std::vector<std::string> named;
        for (const auto& name : journal_->asked)
            if (!name.starts_with("other")) named.push_back(name);
        return named;
    }

    AskedFiles& journal() { return *journal_; }

private:
    void choose(const std::string& name) {
        // One version is one project, however often it is chosen.
        const JournaledProject& project = projects_.try_emplace(name, JournaledProject{name, journal_}).first->second;
        records_.chosen(name.substr(0, name.find('@')), project);
        records_.read_arrived();
    }

    Records& records_;
    std::shared_ptr<AskedFiles> journal_ = std::make_shared<AskedFiles>();
    std::map<std::string, JournaledProject> projects_;
    int others_ = 0;
};

std::string plus(std::uint64_t choices) { return "+" + std::to_string(choices); }

// A choice is asked for once it stood through a few later choices; one taken back at once never
// is; a package asked for before gets another version asked for only once that stood through many,
// never one version twice, and no more than a couple of versions in all.
TEST(RecordsAhead, AsksForChoicesThatStood) {
    constexpr auto kSoon = Records::kSettledAfter;
    constexpr auto kLate = Records::kSettledAgainAfter;
    struct Case {
        std::string name;
        std::vector<std::string> script;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"a choice that stood", {"a@2", plus(kSoon)}, {"a@2"}},
        {"a choice still settling", {"a@2", plus(kSoon - 1)}, {}},
        {"taken back at once", {"a@2", "a@1", plus(kSoon)}, {"a@1"}},
        {"taken back after a few others", {"a@2", "+2", "a@1", plus(kSoon)}, {"a@1"}},
        {"taken back once asked: the next only late", {"a@2", plus(kSoon), "a@1", plus(kLate - 1)}, {"a@2"}},
        {"taken back once asked, the next stood long", {"a@2", plus(kSoon), "a@1", plus(kLate)}, {"a@2", "a@1"}},
        {"the same version chosen again", {"a@2", plus(kSoon), "a@1", "a@2", plus(kLate)}, {"a@2"}},
        {"a couple of versions at most",
         {"a@3", plus(kSoon), "a@2", plus(kLate), "a@1", plus(kLate)},
         {"a@3", "a@2"}},
        {"packages settle in the order chosen", {"b@1", "a@1", "c@1", "a@2", plus(kSoon)}, {"b@1", "c@1", "a@2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        ChoiceScript chooser(records);
        chooser.run(c.script);
        EXPECT_EQ(chooser.asked_named(), c.asked);
    }
}

// No more than a few versions are awaited at once; the others wait their turn, as answers are
// read, and one taken back while it waited is not asked for then.
TEST(RecordsAhead, AwaitsAFewAtOnceAndSkipsThoseTakenBackMeanwhile) {
    constexpr auto kAtOnce = Records::kAskedAtOnce;
    Records records;
    ChoiceScript chooser(records);
    chooser.journal().answer_at_once = false;
    std::vector<std::string> script;
    for (std::size_t i = 0; i < kAtOnce + 2; ++i)
        script.push_back("p" + std::to_string(i) + "@2");
    script.push_back(plus(Records::kSettledAfter));
    chooser.run(script);
    ASSERT_EQ(chooser.journal().asked.size(), kAtOnce);

    const std::string waiting = "p" + std::to_string(kAtOnce);
    const std::string next = "p" + std::to_string(kAtOnce + 1);
    chooser.run({waiting + "@1"}); // taken back while it waited for room
    chooser.journal().answered = {"p0@2", "p1@2"};
    records.read_arrived();
    const std::vector<std::string> asked(chooser.journal().asked.begin() + kAtOnce, chooser.journal().asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{next + "@2", "other0@1"}));
}

} // namespace
} // namespace bundra::solve
