#pragma once

#include "core/lock/chosen_files_ahead.hpp"
#include "core/lock/compute_lock_error.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/lock_assembly.hpp"
#include "core/lock/lock_basis.hpp"
#include "core/lock/lock_entry.hpp"
#include "core/lock/locked_entry_observer.hpp"
#include "core/model/project_info_conversion.hpp"
#include "core/model/project_usage.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/project_reader.hpp"
#include "core/solve/solve_usages.hpp"

#include <concepts>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::lock {

// The projects whose lock entries carry no sources (they come with the program): only the keys,
// IRI texts, are read.
template <class M>
concept ProvidedProjectKeys = requires(const M& provided, const std::string& iri) {
    { provided.contains(iri) } -> std::convertible_to<bool>;
};

// A finished lock and every project the solve chose, by the IRI text it was solved under, so
// that a caller can install them without resolving them again. Projects the lock already held
// as input entries are listed too.
template <class P>
struct ComputedLock {
    Lock lock;
    std::vector<std::pair<std::string, P>> solved;
};

// The base path of usages whose declaring project is not known: the workspace root when there is
// one, else the project root.
std::optional<std::string> solve_base_path(const project::LockContext& roots);

// The Debug record of a solved project that is an input entry already.
void log_already_locked(std::string_view iri, std::string_view version);

// Reads a solved project completely and makes its entry, identified by `iri` alone; a provided
// project gets no sources and its lock sources are not asked for.
template <project::AsyncProjectReader P>
std::expected<Project, ComputeLockError> solved_lock_entry(const std::string& iri, const P& project, bool provided,
                                                           const project::LockContext& roots) {
    using ReadError = project::ErrorOf<P>;
    const auto read_failure = [](ReadError error) {
        return std::unexpected(
            ComputeLockError(ComputeLockError::DependencyProject{platform::make_error<ReadError>(std::move(error))}));
    };
    const auto incomplete = [&](IncompleteProjectField field) {
        return std::unexpected(ComputeLockError(ComputeLockError::IncompleteProject{iri, field}));
    };

    auto raw_info = project.read_info();
    if (!raw_info) return read_failure(std::move(raw_info.error()));
    if (!*raw_info) return incomplete(IncompleteProjectField::Info);
    auto info = model::project_info_from_raw(**raw_info);
    if (!info) return std::unexpected(ComputeLockError(ComputeLockError::InvalidProject{iri, std::move(info.error())}));
    auto meta = project.read_meta();
    if (!meta) return read_failure(std::move(meta.error()));
    if (!*meta) return incomplete(IncompleteProjectField::Meta);

    std::vector<Source> sources;
    if (!provided) {
        auto listed = project.lock_sources(roots);
        if (!listed) return read_failure(std::move(listed.error()));
        sources = std::move(*listed);
    }
    return lock_entry_from_records({**raw_info, *info, **meta}, {iri}, std::move(sources));
}

// Solves `usages` (the input entries' usages, each with the directory its path form is read
// from) over the basis's resolver and appends one entry per chosen project to `lock`, which holds the input
// entries. A chosen project whose IRI is an input entry's first identifier is read but not added
// again. No symbol name may be exported twice in the result. The first failure ends the
// computation; a failed solve is reported before anything else is looked at. Nothing is written
// and nothing is sorted. `observer`, when given, hears of each appended entry at once, while the
// later projects' files are still being read.
template <solve::SolverResolver R, ProvidedProjectKeys Provided>
std::expected<ComputedLock<typename R::Candidate>, ComputeLockError>
compute_lock_with_bases(Lock lock, std::vector<solve::ResolutionInfo> usages, LockBasis<R, Provided> basis,
                        LockedEntryObserver* observer = nullptr) {
    auto solution = solve::solve_usages(std::move(usages), std::move(basis.resolver));
    if (!solution) return std::unexpected(ComputeLockError(ComputeLockError::Solver{std::move(solution.error())}));
    auto assembly = LockAssembly::over(std::move(lock));
    if (!assembly) return std::unexpected(std::move(assembly.error()));

    // The chosen projects' files are read next, one project after the other: the requests of
    // those still without go ahead a window of projects at a time (two requests each: the
    // client's top of requests ahead), so that many run at once and few answers wait unread.
    constexpr std::size_t projects_ahead = 64;
    std::vector<typename decltype(solution)::value_type::iterator> chosen;
    std::vector<const typename R::Candidate*> reading_order;
    chosen.reserve(solution->size());
    reading_order.reserve(solution->size());
    for (auto it = solution->begin(); it != solution->end(); ++it) {
        chosen.push_back(it);
        reading_order.push_back(&it->second);
    }
    ChosenFilesAhead<typename R::Candidate> files_ahead(std::move(reading_order), projects_ahead);

    ComputedLock<typename R::Candidate> computed;
    computed.solved.reserve(solution->size());
    for (std::size_t position = 0; position < chosen.size(); ++position) {
        files_ahead.reading(position);
        auto& [iri, project] = *chosen[position];
        auto entry = solved_lock_entry(iri, project, basis.provided.contains(iri), basis.roots);
        if (!entry) return std::unexpected(std::move(entry.error()));
        if (assembly->has_input_identifier(iri)) {
            log_already_locked(iri, entry->version);
        } else if (auto appended = assembly->append(std::move(*entry)); !appended) {
            return std::unexpected(std::move(appended.error()));
        } else if (observer) {
            observer->entry_locked(assembly->last());
        }
        computed.solved.emplace_back(iri, std::move(project));
    }
    computed.lock = std::move(*assembly).take();
    return computed;
}

// The same with every path form read against `solve_base_path` of the basis's roots.
template <solve::SolverResolver R, ProvidedProjectKeys Provided>
std::expected<ComputedLock<typename R::Candidate>, ComputeLockError>
compute_lock(Lock lock, std::vector<model::InterchangeProjectUsage> usages, LockBasis<R, Provided> basis) {
    auto based = solve::with_base_path(std::move(usages), solve_base_path(basis.roots));
    return compute_lock_with_bases(std::move(lock), std::move(based), std::move(basis));
}

} // namespace bundra::lock
