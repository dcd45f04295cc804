#pragma once

#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "core/resolve/candidate_item.hpp"
#include "core/resolve/log_targets.hpp"
#include "core/resolve/usage_resolution_error.hpp"
#include "core/resolve/usage_resolver.hpp"

#include "platform/error/error.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::resolve {

// The two records of the project chosen for a usage.
struct ProjectInfoAndMeta {
    model::InterchangeProjectInfoRaw info;
    model::InterchangeProjectMetadataRaw meta;
};

// Candidates whose files are asked for ahead of the one read: two requests each, the client's
// top of requests ahead.
inline constexpr std::size_t info_candidates_ahead = 64;

namespace info_detail {
inline const char* missing_records_text(bool has_info, bool has_meta) {
    if (has_meta) return "project has .meta.json but not .project.json";
    if (has_info) return "project has .project.json but not .meta.json";
    return "project is missing";
}
} // namespace info_detail

// The records of the candidate with the highest semantic version (build metadata breaks the last
// tie; of equal versions the first stays). Unreadable candidates and candidates missing a record
// are only logged; versions that are not semantic versions are collected and, when another
// candidate wins, named in one warning. No winner (no candidates included) is
// `NoSemanticVersionsFound` with the collected texts in candidate order.
template <UsageResolver R>
std::expected<ProjectInfoAndMeta, UsageResolutionError<typename R::Error>>
info_resolve_candidates(const ResolvableUsage& usage, const R& resolver) {
    using Error = UsageResolutionError<typename R::Error>;
    using Level = platform::log::Level;

    auto answer = resolver.resolve(usage);
    if (!answer) return std::unexpected(Error(typename Error::Resolution{std::move(answer.error())}));
    auto* candidates = answer->candidates();
    if (!candidates) {
        std::string reason = std::move(*answer->reason());
        if (std::holds_alternative<outcome::UnsupportedUsageType>(answer->variant()))
            return std::unexpected(Error(typename Error::UnsupportedUsage{usage, std::move(reason)}));
        if (std::holds_alternative<outcome::NotFound>(answer->variant()))
            return std::unexpected(Error(typename Error::NotFound{usage, std::move(reason)}));
        return std::unexpected(Error(typename Error::NoResolve{usage, std::move(reason)}));
    }

    struct Best {
        platform::semver::Version version;
        ProjectInfoAndMeta records;
    };
    std::optional<Best> best;
    std::vector<std::string> skipped;

    const auto consider = [&](const auto& project) {
        auto files = project.read_project();
        if (!files) {
            if (platform::log::enabled(Level::Warn, log_targets::info))
                platform::log::warn(log_targets::info, "ignoring a project because: {}",
                                    platform::format_error_chain(files.error()));
            return;
        }
        auto& [info, meta] = *files;
        if (!info || !meta) {
            platform::log::warn(log_targets::info, "ignoring a project because: {}",
                                info_detail::missing_records_text(info.has_value(), meta.has_value()));
            return;
        }
        auto version = platform::semver::Version::parse(info->version);
        if (!version) {
            skipped.push_back(std::move(info->version));
            return;
        }
        if (best && !(*version > best->version)) return;
        best = Best{std::move(*version), ProjectInfoAndMeta{std::move(*info), std::move(*meta)}};
    };
    const auto skip_error = [](const auto& error) {
        if (platform::log::enabled(Level::Debug, log_targets::info))
            platform::log::debug(log_targets::info, "skipping candidate project: {}",
                                 platform::format_error_chain(error));
    };
    // Read one after the other as before, while the files of the next few are already asked for.
    while (true) {
        start_candidates_ahead(*candidates, info_candidates_ahead);
        auto item = candidates->next();
        if (!item) break;
        visit_candidate_item(*item, consider, skip_error);
    }

    if (!best) return std::unexpected(Error(typename Error::NoSemanticVersionsFound{std::move(skipped)}));
    if (!skipped.empty())
        platform::log::warn(log_targets::info,
                            "the following versions were skipped as they are not semantic versions {}",
                            fmt::join(skipped, ", "));
    return std::move(best->records);
}

} // namespace bundra::resolve
