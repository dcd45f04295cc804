#pragma once

#include "core/model/solver_resolution_error.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "core/solve/solver_candidate.hpp"
#include "platform/log/record_hold.hpp"

#include <expected>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::solve {

// Candidate lists read before the solver asked for them: each with the records its reading wrote,
// or with the error it met, kept until the solver's turn comes. Reading ahead is then invisible:
// the records are written, and the error returned, where reading one package at a time would
// have met them; what the solver never asks for is dropped unseen.
template <class Project>
class HeldAnswers {
public:
    using Candidates = std::vector<SolverCandidate<Project>>;
    using Answer = std::expected<Candidates, model::SolverResolutionError>;

    bool contains(const Identifier& id) const { return held_.contains(id); }

    // Runs `read` with its records held and keeps its answer under `id`; the candidates kept, or
    // none on an error. A list kept here stays in place when it is taken into a cache.
    template <class Read>
    const Candidates* hold(const Identifier& id, Read&& read) {
        Held held;
        {
            const platform::log::RecordHold hold(held.records);
            held.answer = std::forward<Read>(read)();
        }
        const auto& kept = held_.insert_or_assign(id, std::move(held)).first->second.answer;
        return kept ? &*kept : nullptr;
    }

    // The held answer of `id`, its records written now, and forgotten; none when nothing is held.
    std::optional<Answer> take(const Identifier& id) {
        const auto found = held_.find(id);
        if (found == held_.end()) return std::nullopt;
        Held held = std::move(found->second);
        held_.erase(found);
        held.records.write();
        return std::move(held.answer);
    }

    void clear() { held_.clear(); }

private:
    struct Held {
        Answer answer = Candidates{};
        platform::log::HeldRecords records;
    };
    std::unordered_map<Identifier, Held> held_;
};

} // namespace bundra::solve
