#pragma once

#include "core/project/git_project.hpp"
#include "core/project/local_project.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/memory_project.hpp"
#include "core/resolve/http_project.hpp"
#include "core/resolve/priority_candidate.hpp"
#include "core/resolve/resolved_project.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace bundra::solve {

// What the candidate fetch learns of a candidate from its kind rather than its records: the local
// directory its relative path usages are read against, whether its source can hold several
// versions of a project (a package index), which brings in the default version constraint, and
// whether it was downloaded (index, remote, git), so that it may not name local `file:` usages.
// Every kind a resolver hands out specialises it; a kind without one cannot be solved over.
template <class P>
struct CandidateOrigin;

template <class P>
concept HasCandidateOrigin = requires(const P& project) {
    { CandidateOrigin<P>::directory(project) } -> std::same_as<std::optional<std::string>>;
    { CandidateOrigin<P>::may_offer_multiple_versions(project) } -> std::same_as<bool>;
    { CandidateOrigin<P>::is_downloaded(project) } -> std::same_as<bool>;
};

// A project held in memory with the flag the fetch copies as `source_may_offer_multiple_versions`
// (set for projects a caller hands in as index releases; clear for the standard libraries).
struct FlaggedMemoryProject : project::MemoryProject {
    bool source_may_offer_multiple_versions = false;
};

// Kinds with no directory of their own and a single version per source.
template <class P, bool Downloaded>
struct SingleSourceOrigin {
    static std::optional<std::string> directory(const P&) { return std::nullopt; }
    static bool may_offer_multiple_versions(const P&) { return false; }
    static bool is_downloaded(const P&) { return Downloaded; }
};

template <>
struct CandidateOrigin<project::MemoryProject> : SingleSourceOrigin<project::MemoryProject, false> {};
template <>
struct CandidateOrigin<resolve::HttpProject> : SingleSourceOrigin<resolve::HttpProject, true> {};
template <>
struct CandidateOrigin<project::GitProject> : SingleSourceOrigin<project::GitProject, true> {};

// Handed in by the caller, so not downloaded by us.
template <>
struct CandidateOrigin<FlaggedMemoryProject> {
    static std::optional<std::string> directory(const FlaggedMemoryProject&) { return std::nullopt; }
    static bool may_offer_multiple_versions(const FlaggedMemoryProject& project) {
        return project.source_may_offer_multiple_versions;
    }
    static bool is_downloaded(const FlaggedMemoryProject&) { return false; }
};

template <>
struct CandidateOrigin<project::LocalSrcProject> {
    static std::optional<std::string> directory(const project::LocalSrcProject& project) {
        return project.project_path;
    }
    static bool may_offer_multiple_versions(const project::LocalSrcProject&) { return false; }
    static bool is_downloaded(const project::LocalSrcProject&) { return false; }
};

// A source directory has one; an archive does not.
template <>
struct CandidateOrigin<project::LocalProject> {
    static std::optional<std::string> directory(const project::LocalProject& project) {
        if (const auto* src = std::get_if<project::LocalProject::LocalSrc>(&project.kind()))
            return src->project.project_path;
        return std::nullopt;
    }
    static bool may_offer_multiple_versions(const project::LocalProject&) { return false; }
    static bool is_downloaded(const project::LocalProject&) { return false; }
};

// Index kinds offer several versions; a file project over a directory and an installed copy that
// no remote matched have a directory.
template <>
struct CandidateOrigin<resolve::ResolvedProject> {
    static std::optional<std::string> directory(const resolve::ResolvedProject& project) {
        using R = resolve::ResolvedProject;
        if (const auto* file = std::get_if<R::FileProject>(&project.kind()))
            return CandidateOrigin<project::LocalProject>::directory(file->project);
        if (const auto* dangling = std::get_if<R::DanglingLocalProject>(&project.kind()))
            return dangling->project.project_path;
        return std::nullopt;
    }
    static bool may_offer_multiple_versions(const resolve::ResolvedProject& project) {
        using R = resolve::ResolvedProject;
        return std::holds_alternative<R::IndexProject>(project.kind()) ||
               std::holds_alternative<R::CachedIndexProject>(project.kind());
    }
    // An installed copy that a remote or index matched is that download.
    static bool is_downloaded(const resolve::ResolvedProject& project) {
        using R = resolve::ResolvedProject;
        return !std::holds_alternative<R::FileProject>(project.kind()) &&
               !std::holds_alternative<R::DanglingLocalProject>(project.kind());
    }
};

// As the side that supplied it.
template <HasCandidateOrigin H, HasCandidateOrigin L>
struct CandidateOrigin<resolve::PriorityCandidate<H, L>> {
    using Choice = resolve::PriorityCandidate<H, L>;
    static std::optional<std::string> directory(const Choice& project) {
        return std::visit([]<class Side>(const Side& side) { return origin_of(side).directory(side.candidate); },
                          project.variant());
    }
    static bool may_offer_multiple_versions(const Choice& project) {
        return std::visit(
            []<class Side>(const Side& side) { return origin_of(side).may_offer_multiple_versions(side.candidate); },
            project.variant());
    }
    static bool is_downloaded(const Choice& project) {
        return std::visit([]<class Side>(const Side& side) { return origin_of(side).is_downloaded(side.candidate); },
                          project.variant());
    }

private:
    template <class Side>
    static auto origin_of(const Side&) {
        return CandidateOrigin<std::remove_cvref_t<decltype(std::declval<const Side&>().candidate)>>{};
    }
};

} // namespace bundra::solve
