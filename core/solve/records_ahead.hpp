#pragma once

#include "core/project/prefetch_files.hpp"
#include "core/solve/dependency_identifier.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace bundra::solve {

// The files a lock reads of each version the solver keeps (`.project.json`, `.meta.json` of an
// index's version), asked for while the solve goes on and read as their answers come in, so that
// the lock finds most of them read once the solve is through rather than asking for them all then.
//
// A version asked for that the solver later gives up was asked for in vain, and most versions given
// up are given up at once: a choice whose own usages clash with what is known is followed at once
// by another choice of the same package. So a choice is asked for only once it has stood while the
// solver made a few more; one of a package asked for before (a choice since taken back, which the
// solver may take back again) only once it has stood for many, and no package has more than a
// couple of versions asked for. Choices still settling when the solve ends are left to the lock.
// Only a few are awaited at once, so that the requests the solver waits on keep most of the room
// for requests made ahead. A read ahead keeps what it met for the lock's own read, which reports a
// failure then, if ever.
template <class Project>
class RecordsAhead {
public:
    // Later choices a package's first choice asked for stands through.
    static constexpr std::uint64_t kSettledAfter = 4;
    // Later choices another version of a package asked for before stands through.
    static constexpr std::uint64_t kSettledAgainAfter = 256;
    // Versions of one package asked for at most.
    static constexpr std::size_t kVersionsPerPackage = 2;
    // Versions whose answers are awaited at once.
    static constexpr std::size_t kAskedAtOnce = 32;

    // The solver chose `project` for `id`; it stays in place until `clear`.
    void chosen(const Identifier& id, const Project& project) {
        Package& package = packages_[id];
        package.current = &project;
        auto& settling = package.asked.empty() ? settling_first_ : settling_again_;
        settling.push_back(Choice{&package, &project, choices_++});
        settle(settling_first_, kSettledAfter);
        settle(settling_again_, kSettledAgainAfter);
        ask_pending();
    }

    // Reads those whose answers are in and asks for the next ones in the room made. Only versions
    // whose requests were started ahead are awaited: their answers come in, well or not.
    void read_arrived() {
        std::erase_if(asked_, [](const Project* asked) { return project::read_files_answered_ahead(*asked); });
        ask_pending();
    }

    void clear() {
        packages_.clear();
        settling_first_.clear();
        settling_again_.clear();
        pending_.clear();
        asked_.clear();
    }

private:
    struct Package {
        const Project* current = nullptr;
        std::vector<const Project*> asked;
    };
    struct Choice {
        Package* package;
        const Project* project;
        std::uint64_t at; // the count of choices before it
    };

    // Whether `choice` is still its package's choice and may be asked for.
    static bool worth_asking(const Choice& choice) {
        const Package& package = *choice.package;
        return package.current == choice.project && package.asked.size() < kVersionsPerPackage &&
               std::ranges::find(package.asked, choice.project) == package.asked.end();
    }

    // Moves the choices that stood through `after` later ones to those waiting to be asked for.
    void settle(std::deque<Choice>& settling, std::uint64_t after) {
        while (!settling.empty() && choices_ - settling.front().at > after) {
            if (worth_asking(settling.front())) pending_.push_back(settling.front());
            settling.pop_front();
        }
    }

    void ask_pending() {
        while (!pending_.empty() && asked_.size() < kAskedAtOnce) {
            const Choice next = pending_.front();
            pending_.pop_front();
            // Taken back while it waited, or the same version settled twice.
            if (!worth_asking(next)) continue;
            next.package->asked.push_back(next.project);
            if (project::ask_files_ahead(*next.project)) asked_.push_back(next.project);
        }
    }

    // Packages chosen so far; their places stay put as the map grows.
    std::unordered_map<Identifier, Package> packages_;
    std::uint64_t choices_ = 0;
    std::deque<Choice> settling_first_;
    std::deque<Choice> settling_again_;
    std::deque<Choice> pending_;
    std::vector<const Project*> asked_;
};

} // namespace bundra::solve
