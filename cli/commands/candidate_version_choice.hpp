#pragma once

#include "cli/commands/cli_error.hpp"
#include "core/resolve/candidate_item.hpp"
#include "core/resolve/resolved_project.hpp"
#include "platform/error/error.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::cli {

namespace candidate_choice_detail {

// Whether a candidate comes from a package index, the only kind the default constraint `*`
// keeps pre-releases from.
inline bool is_index_candidate(const resolve::ResolvedProject& project) {
    return std::holds_alternative<resolve::ResolvedProject::IndexProject>(project.kind()) ||
           std::holds_alternative<resolve::ResolvedProject::CachedIndexProject>(project.kind());
}
template <class P>
bool is_index_candidate(const P&) {
    return false;
}

void log_skipped_error(const platform::Error& error);
void log_unreadable_info(const platform::Error& error);
void log_missing_info();
void log_invalid_version(std::string_view version, const platform::Error& error);
void log_skipped_prerelease(const platform::semver::Version& version, std::string_view usage);

// The refusal when nothing was accepted: a requested version that no candidate has, only
// pre-releases (listed highest first, each once), or no project at all.
platform::ErrorPtr no_candidate_error(std::string usage, const std::optional<std::string>& requested_text,
                                      std::vector<platform::semver::Version> prereleases);

} // namespace candidate_choice_detail

// The candidate chosen for a usage, with its version as read from its `.project.json`.
template <class Item>
struct ChosenCandidate {
    platform::semver::Version version;
    Item item;
};

// Walks every candidate in resolver order and takes the one with the greatest version (build
// metadata last; of equal versions the later one). Unreadable candidates, candidates without
// information and versions that are not semantic versions are logged and passed over. With a
// `requested` version only exactly that version is accepted; without one, pre-releases of index
// candidates are passed over (the default constraint `*`).
template <class Candidates>
std::expected<ChosenCandidate<typename Candidates::Item>, platform::ErrorPtr>
choose_candidate_by_version(Candidates& candidates, const std::string& usage,
                            const std::optional<platform::semver::Version>& requested,
                            const std::optional<std::string>& requested_text) {
    namespace detail = candidate_choice_detail;
    using Item = typename Candidates::Item;
    std::optional<ChosenCandidate<Item>> chosen;
    std::vector<platform::semver::Version> prereleases;

    while (auto item = candidates.next()) {
        std::optional<platform::semver::Version> accepted;
        resolve::visit_candidate_item(
            *item,
            [&](const auto& project) {
                auto info = project.read_info();
                if (!info) return detail::log_unreadable_info(info.error());
                if (!*info) return detail::log_missing_info();
                auto version = platform::semver::Version::parse((*info)->version);
                if (!version) return detail::log_invalid_version((*info)->version, version.error());
                if (requested) {
                    if (*version == *requested) accepted = std::move(*version);
                } else if (!version->pre.empty() && detail::is_index_candidate(project)) {
                    detail::log_skipped_prerelease(*version, usage);
                    prereleases.push_back(std::move(*version));
                } else {
                    accepted = std::move(*version);
                }
            },
            [](const auto& error) { detail::log_skipped_error(error); });
        if (accepted && (!chosen || *accepted >= chosen->version))
            chosen.emplace(ChosenCandidate<Item>{std::move(*accepted), std::move(*item)});
    }
    if (!chosen) return std::unexpected(detail::no_candidate_error(usage, requested_text, std::move(prereleases)));
    return std::move(*chosen);
}

} // namespace bundra::cli
