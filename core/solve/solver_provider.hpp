#pragma once

#include "core/model/solver_resolution_error.hpp"
#include "core/resolve/open_pairing.hpp"
#include "core/solve/candidate_fetch.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"
#include "core/solve/followed_choices.hpp"
#include "core/index/reading_ahead.hpp"
#include "core/project/prefetch_files.hpp"
#include "core/solve/lookahead_queue.hpp"
#include "core/solve/records_ahead.hpp"
#include "core/solve/solver_candidate.hpp"
#include "platform/error/error.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/http/answers_ahead_watch.hpp"
#include "platform/log/record_hold.hpp"
#include "platform/pubgrub/dependency_provider.hpp"
#include "platform/pubgrub/solve_error.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::solve {

// The solver decides the greatest priority first; the provider wants the smallest weight first:
// exclusion sets (weight 0), then listed sets by their number of positions.
std::uint64_t solver_priority(const DiscreteHashSet& range);

// The smallest listed position, or none when the set lists none; positions of a listed set come
// from an earlier fetch, so nothing is fetched.
std::optional<CandidatePosition> choose_listed_position(const DiscreteHashSet& range);

// The root asked outside its one version: it has no other.
std::optional<CandidatePosition> choose_root_position();

// The highest version among `candidates` that `range` does not exclude (candidate order among
// equal versions), or none.
std::optional<CandidatePosition> choose_highest_position(const ResolutionInfo& package, const DiscreteHashSet& range,
                                                         const std::vector<CandidateView>& candidates);

// The position the solver would choose in `range` if nothing narrowed it further, or none; no
// record is written. `Candidate` has a `version` (a view, or the cache's own candidate).
template <class Candidate>
std::optional<CandidatePosition> likely_position(const DiscreteHashSet& range,
                                                 const std::vector<Candidate>& candidates) {
    if (!range.is_complement()) {
        if (range.positions().empty()) return std::nullopt;
        return std::ranges::min(range.positions());
    }
    // The highest version allowed; the first of equal ones, as the choice takes it.
    std::optional<CandidatePosition> highest;
    for (CandidatePosition position = 0; position < candidates.size(); ++position) {
        if (range.contains(position) && (!highest || candidates[position].version > candidates[*highest].version))
            highest = position;
    }
    return highest;
}

// What `usage` allows of its package's `candidates`: the matches of its version constraint; of
// the default "*" when it has none and some candidate comes from an index; else every candidate.
DiscreteHashSet usage_version_set(const CoalescingUsage& usage, const std::vector<CandidateView>& candidates);

// Answers the solver's questions for one solve over `R`'s projects: candidates are fetched
// lazily, once per identifier, and kept until `take_candidates`.
template <SolverResolver R>
class SolverProvider {
public:
    using Package = DependencyIdentifier;
    using VersionSet = DiscreteHashSet;
    using Priority = std::uint64_t;
    using Error = model::SolverResolutionError;
    using Project = typename R::Candidate;
    using DependencyAnswer = std::expected<platform::pubgrub::Dependencies<Package, VersionSet>, Error>;

    explicit SolverProvider(R resolver) : resolver_(std::move(resolver)) {}

    // Asked whenever the versions a pending package allows change: the moment to follow the
    // solver to what it will ask next.
    Priority prioritize(const Package& package, const VersionSet& range) {
        follow_revisited(package, range);
        return solver_priority(range);
    }

    // A version chosen is taken up: one still to be compared with the installed copies of its
    // version is compared now, before the solver asks for its usages.
    std::expected<std::optional<CandidatePosition>, Error> choose_version(const Package& package,
                                                                          const VersionSet& range) {
        if (auto going_on = unless_interrupted(); !going_on) return std::unexpected(std::move(going_on.error()));
        const CoalescingUsage* usage = package.remote();
        if (range.is_complement() && !usage) return choose_root_position();
        std::optional<CandidatePosition> chosen;
        for (VersionSet offered = range;;) {
            if (!offered.is_complement()) {
                chosen = choose_listed_position(offered);
            } else {
                auto candidates = fetch(*usage);
                if (!candidates) return std::unexpected(std::move(candidates.error()));
                chosen = choose_highest_position(usage->usage, offered, *candidates);
            }
            if (!chosen || !usage) break;
            auto withdrawn = withdraws(*usage, *chosen);
            if (!withdrawn) return std::unexpected(std::move(withdrawn.error()));
            if (auto going_on = unless_interrupted(); !going_on) return std::unexpected(std::move(going_on.error()));
            if (!*withdrawn) break;
            offered = offered.intersection(VersionSet::exclusion({*chosen}));
        }
        if (chosen && usage) note_choice(usage->id, *chosen);
        return chosen;
    }

    DependencyAnswer get_dependencies(const Package& package, const CandidatePosition& version) {
        if (auto going_on = unless_interrupted(); !going_on) return std::unexpected(std::move(going_on.error()));
        const CoalescingUsage* usage = package.remote();
        if (!usage) return solver_filter_candidates(std::get<Package::Requested>(package.variant).usages);
        if (!cache_.contains(usage->id)) {
            if (auto fetched = fetch(*usage); !fetched) return std::unexpected(std::move(fetched.error()));
        }
        const auto& listed = cache_.at(usage->id);
        if (version >= listed.size()) throw platform::InternalError("internal solver error");
        return dependencies_of(listed[version].usages);
    }

    // One (package, version set) pair per usage, in usage order; the first fetch that fails
    // ends the list with its error.
    DependencyAnswer solver_filter_candidates(const std::vector<CoalescingUsage>& usages) {
        return dependencies_of(requested_lists_.emplace_back(usages));
    }

    // Every list fetched so far, leaving none behind (nor a queued place in one).
    CandidateCache<Project> take_candidates() {
        lookahead_ = {};
        followed_.clear();
        asked_ahead_.clear();
        asked_order_.clear();
        read_ahead_.clear();
        glanced_.clear();
        records_ahead_.clear();
        withdrawn_.clear();
        retired_usages_.clear();
        return std::exchange(cache_, {});
    }

private:
    // Whether the candidate at `position`, taken up now, turns out not to be offered. A version is
    // compared with every installed copy of it when first taken up: a candidate waiting on its
    // pairing is compared itself; a copy waiting on it settles the pairing for the whole list (its
    // candidates, in list order, then its copies), and one that a candidate claimed is withdrawn.
    std::expected<bool, Error> withdraws(const CoalescingUsage& package, CandidatePosition position) {
        const auto listed = cache_.find(package.id);
        if (listed == cache_.end() || position >= listed->second.size()) return false;
        auto& candidates = listed->second;
        const resolve::PairingWait wait = resolve::open_pairing_of(*candidates[position].project);
        if (wait.pairing != nullptr && !wait.as_copy) {
            if (auto failed = settle_candidate(package, position)) return std::unexpected(std::move(*failed));
        } else if (wait.pairing != nullptr) {
            for (CandidatePosition at = 0; at < candidates.size(); ++at) {
                const resolve::PairingWait other = resolve::open_pairing_of(*candidates[at].project);
                if (other.pairing != wait.pairing) continue;
                if (!other.as_copy) {
                    if (auto failed = settle_candidate(package, at)) return std::unexpected(std::move(*failed));
                } else if (!resolve::settle_pairing(*candidates[at].project)) {
                    withdrawn_.insert({package.id, at});
                }
            }
        }
        return withdrawn_.contains({package.id, position});
    }

    // Compares the candidate at `position` of `package`'s list with the installed copies of its
    // version, before the solver has used its usages. One that turns out to be a copy is read from
    // the copy from then on, its usages too, which take the place of those its listing gave; a copy
    // whose usages cannot be taken is left out, as such a candidate read at once would have been.
    // The error is the one such a reading fails with: it ends the solve.
    std::optional<Error> settle_candidate(const CoalescingUsage& package, CandidatePosition position) {
        SolverCandidate<Project>& candidate = cache_.at(package.id).at(position);
        Project& project = *candidate.project;
        const auto listed = project.read_usages();
        {
            // The comparison waits for the version's files; answers asked ahead are read meanwhile.
            const platform::http::AnswersAheadWatch watch([this] { read_answers_in(); });
            resolve::settle_pairing(project);
        }
        if (const auto own = project.read_usages(); listed && own && *listed == *own) return std::nullopt;
        auto usages = detail::read_candidate_usages(package.usage, project, &conversions_);
        if (!usages || !*usages) withdrawn_.insert({package.id, position});
        if (!usages) return std::move(usages.error());
        if (!*usages) return std::nullopt;
        // The look-ahead queue may still hold places in the usages replaced.
        retired_usages_.push_back(std::exchange(candidate.usages, std::move(**usages)));
        return std::nullopt;
    }

    // A version the solver will likely take up that is still to be compared with installed copies
    // of it has the files the comparison reads asked for now, with the rest asked ahead.
    void ask_comparison_ahead(const SolverCandidate<Project>& likely) {
        const Project& project = *likely.project;
        const resolve::PairingWait wait = resolve::open_pairing_of(project);
        if (wait.pairing != nullptr && !wait.as_copy && !wait.pairing->all_claimed())
            project::prefetch_files(project);
    }

    // Every choice, also of a version whose usages the solver knows already, tells the records
    // read ahead which version of the package stands now.
    void note_choice(const Identifier& id, CandidatePosition position) {
        const auto listed = cache_.find(id);
        if (listed != cache_.end() && position < listed->second.size())
            records_ahead_.chosen(id, *listed->second[position].project);
    }

    // `usages` lives as long as the provider's lists: it may wait in the look-ahead queue.
    DependencyAnswer dependencies_of(const std::vector<CoalescingUsage>& usages) {
        // Fetched next, one after the other: the resolver may ask for all of them now.
        if (usages.size() >= 2) lookahead_.push_front(usages);
        feed_lookahead();
        platform::pubgrub::DependencyList<Package, VersionSet> dependencies;
        dependencies.reserve(usages.size());
        for (const auto& usage : usages) {
            auto candidates = fetch(usage);
            if (!candidates) return std::unexpected(std::move(candidates.error()));
            VersionSet allowed = usage_version_set(usage, *candidates);
            look_ahead_of_likely_choice(usage.id, allowed, *candidates, cache_.at(usage.id));
            feed_lookahead();
            dependencies.emplace_back(Package{Package::Remote{usage}}, std::move(allowed));
        }
        return dependencies;
    }

    // The version the solver would choose for `allowed` of a package met now is likely the one it
    // keeps: its usages are asked for ahead, after whatever is needed sooner. `listed` is the kept
    // list the views were made of, where those usages can wait in the queue.
    void look_ahead_of_likely_choice(const Identifier& id, const VersionSet& allowed,
                                     const std::vector<CandidateView>& candidates,
                                     const std::vector<SolverCandidate<Project>>& listed) {
        const auto likely = likely_position(allowed, candidates);
        if (!likely || !followed_.note(id, *likely)) return;
        lookahead_.push_back(listed[*likely].usages);
        ask_comparison_ahead(listed[*likely]);
    }

    // A revisited package will likely be decided before the guesses queued so far: the usages of
    // the version it would choose now go first, then, the first time, those of every other
    // version it still allows, as the solver may come back to it again. A version's usages are
    // queued once.
    void follow_revisited(const Package& package, const VersionSet& range) {
        const CoalescingUsage* usage = package.remote();
        if (!usage) return;
        const auto cached = cache_.find(usage->id);
        if (cached == cache_.end()) return;
        const auto& candidates = cached->second;
        const auto likely = likely_position(range, candidates);
        if (!likely || followed_.is_queued(usage->id, *likely)) return;
        if (followed_.note_revisited(usage->id)) {
            for (CandidatePosition position = 0; position < candidates.size(); ++position) {
                if (position != *likely && range.contains(position) && followed_.note(usage->id, position))
                    lookahead_.push_front(candidates[position].usages);
            }
        }
        followed_.note(usage->id, *likely);
        lookahead_.push_front(candidates[*likely].usages);
        feed_lookahead();
    }

    // Asks the resolver ahead for queued usages until it has no room or none is left.
    void feed_lookahead() {
        lookahead_.feed([this](const CoalescingUsage& usage) {
            if (cache_.contains(usage.id) || asked_ahead_.contains(usage.id)) return true;
            const resolve::ResolvableUsage resolvable{usage.usage.usage, usage.usage.base_path};
            if (!resolve::prefetch_candidates(resolver_, resolvable)) return false;
            asked_ahead_.emplace(usage.id, wait_);
            asked_order_.push_back(
                AskedAhead{&usage, wait_, resolve::resolves_from_requests_ahead(resolver_, resolvable)});
            return true;
        });
    }

    // The solver's candidates of `usage`'s package, kept or read now. While it waits, the answers
    // asked for ahead are read as they come in; a read that had to wait for its answer is the
    // moment to read ahead what was asked for before.
    std::expected<std::vector<CandidateView>, Error> fetch(const CoalescingUsage& usage) {
        if (const auto cached = cache_.find(usage.id); cached != cache_.end()) return candidate_views(cached->second);
        // Counted as asked ahead meanwhile, so that what is read ahead does not ask for it again.
        const auto [asked, inserted] = asked_ahead_.try_emplace(usage.id, wait_);
        const std::uint64_t asked_at = asked->second;
        std::expected<std::vector<CandidateView>, Error> candidates;
        if (auto* glanced = take_glanced(usage)) {
            candidates = candidate_views(cache_.emplace(usage.id, std::move(*glanced)).first->second);
        } else {
            const platform::http::AnswersAheadWatch watch([this] { read_answers_in(); });
            // Its own answer arriving meanwhile is read here, not glanced at as well.
            const Identifier* outer = std::exchange(fetching_, &usage.id);
            candidates = solver_fetch_candidates(resolver_, cache_, usage, &conversions_);
            fetching_ = outer;
        }
        if (!candidates) {
            if (inserted) asked_ahead_.erase(usage.id);
            return candidates;
        }
        asked_ahead_.erase(usage.id);
        ++wait_;
        read_ahead_asked_before(asked_at);
        records_ahead_.read_arrived();
        return candidates;
    }

    // Reads the answers asked for ahead before the wait at which `wait`'s requests were asked:
    // they have had as long as this one to arrive.
    void read_ahead_asked_before(std::uint64_t wait) {
        while (!asked_order_.empty() && asked_order_.front().wait < wait) {
            const AskedAhead next = asked_order_.front();
            asked_order_.pop_front();
            if (next.readable && asked_ahead_.contains(next.usage->id)) glance(*next.usage);
        }
    }

    // What came in while the solver waits: the answers asked ahead, and the chosen versions' files.
    void read_answers_in() {
        read_arrived_ahead();
        records_ahead_.read_arrived();
    }

    bool is_fetching(const Identifier& id) const { return fetching_ != nullptr && *fetching_ == id; }

    // Reads, while the solver waits for another answer, those asked for ahead that came in whole
    // meanwhile. Answers come about in the order asked: only the first few still waiting are
    // looked at, so that each arrival costs a few look-ups (the others are read at their turn).
    void read_arrived_ahead() {
        constexpr std::size_t kLookedAt = 4;
        for (;;) {
            const auto looked_at = static_cast<std::ptrdiff_t>(std::min(kLookedAt, asked_order_.size()));
            const auto end = asked_order_.begin() + looked_at;
            const auto arrived = std::find_if(asked_order_.begin(), end, [this](const AskedAhead& asked) {
                return asked.readable && asked_ahead_.contains(asked.usage->id) && !is_fetching(asked.usage->id) &&
                       resolve::answered_ahead(resolver_, resolve::ResolvableUsage{asked.usage->usage.usage,
                                                                                   asked.usage->usage.base_path});
            });
            if (arrived == end) return;
            const CoalescingUsage& usage = *arrived->usage;
            asked_order_.erase(arrived);
            glance(usage);
        }
    }

    // Each answer read ahead tells what its likely version uses, which is asked for at once
    // rather than when the solver comes to it, so that a chain of packages is followed at the
    // network's pace, not the solver's. The reading is a glance: the index holds what it fetched
    // (records, answer or failure) for the solver's own reading at its turn, and the glance holds
    // the records it wrote itself. A glance that read well stands for that reading when the
    // resolver can take what it held without reading again: its records are written then, with
    // the index's where its fetches were made, as the reading at its turn would have written
    // them. Otherwise its records are dropped, and its candidates serve only the queue.
    void glance(const CoalescingUsage& usage) {
        std::expected<std::vector<SolverCandidate<Project>>, Error> glanced = std::vector<SolverCandidate<Project>>{};
        platform::log::HeldRecords records;
        {
            const platform::log::RecordHold hold(records);
            const index::ReadingAhead ahead;
            glanced = read_solver_candidates(resolver_, usage, &conversions_);
        }
        if (!glanced) return;
        auto& listed = read_ahead_.emplace_back(std::move(*glanced));
        glanced_.try_emplace(usage.id, Glanced{&usage, &listed, std::move(records)});
        const auto views = candidate_views(listed);
        look_ahead_of_likely_choice(usage.id, usage_version_set(usage, views), views, listed);
        feed_lookahead();
    }

    // The candidates a glance read for `usage`'s package, when it read the same usage and the
    // resolver takes what the glance left held as the solver's own reading would; null when
    // that reading must be made.
    std::vector<SolverCandidate<Project>>* take_glanced(const CoalescingUsage& usage) {
        const auto found = glanced_.find(usage.id);
        if (found == glanced_.end()) return nullptr;
        Glanced glanced = std::move(found->second);
        glanced_.erase(found);
        const ResolutionInfo& read = glanced.usage->usage;
        if (read.usage != usage.usage.usage || read.base_path != usage.usage.base_path) return nullptr;
        const resolve::ResolvableUsage resolvable{usage.usage.usage, usage.usage.base_path};
        platform::log::HeldRecords taken_records;
        bool taken = false;
        {
            const platform::log::RecordHold hold(taken_records);
            taken = resolve::take_read_ahead(resolver_, resolvable);
        }
        if (!taken) {
            taken_records.write();
            return nullptr;
        }
        glanced.records.write_with(taken_records);
        return glanced.candidates;
    }

    // A package asked for ahead: the usage that asked (it lives as long as the provider's lists),
    // the count of waits before it was asked, and whether its answer may be read before its turn.
    struct AskedAhead {
        const CoalescingUsage* usage;
        std::uint64_t wait;
        bool readable;
    };

    R resolver_;
    CandidateCache<Project> cache_;
    // Usage lists handed in rather than read from the cache, kept in place for the queue.
    std::deque<std::vector<CoalescingUsage>> requested_lists_;
    LookaheadQueue lookahead_;
    // Packages asked for ahead and not fetched yet, with the count of waits before they were asked,
    // and the same in the order asked.
    std::unordered_map<Identifier, std::uint64_t> asked_ahead_;
    std::deque<AskedAhead> asked_order_;
    // Reads that waited for an answer so far.
    std::uint64_t wait_ = 0;
    // The package the solver reads itself now, if any.
    const Identifier* fetching_ = nullptr;
    // Candidate lists read ahead, kept in place while their usages may wait in the queue; a list
    // the solver takes as its own moves to the cache, its usages staying where they are.
    std::deque<std::vector<SolverCandidate<Project>>> read_ahead_;
    // Glances that may stand for the solver's reading: the usage read, the list it gave and the
    // records it wrote.
    struct Glanced {
        const CoalescingUsage* usage;
        std::vector<SolverCandidate<Project>>* candidates;
        platform::log::HeldRecords records;
    };
    std::unordered_map<Identifier, Glanced> glanced_;
    FollowedChoices followed_;
    RecordsAhead<Project> records_ahead_;
    // Candidates withdrawn from their package's list: installed copies a candidate of their
    // version matched, and candidates that turned out to be copies whose usages cannot be taken.
    std::set<std::pair<Identifier, CandidatePosition>> withdrawn_;
    // A candidate's usages replaced by its installed copy's, kept while the queue may hold them.
    std::deque<std::vector<CoalescingUsage>> retired_usages_;
    UsageConversions conversions_;
};

} // namespace bundra::solve
