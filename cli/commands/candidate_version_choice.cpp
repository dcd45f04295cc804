/*
 * Holds the parts of the candidate choice that do not depend on the candidate type: the log
 * records for candidates passed over, and the error when none was accepted. The template in the
 * header calls the log functions during its walk and gathers skipped pre-releases, which it hands
 * to the error builder at the end.
 */
#include "cli/commands/candidate_version_choice.hpp"

#include "cli/commands/log_targets.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace bundra::cli::candidate_choice_detail {

namespace log = platform::log;

void log_skipped_error(const platform::Error& error) {
    // Checked first so that the error chain is formatted only when the record will be written.
    if (log::enabled(log::Level::Debug, log_targets::clone))
        log::debug(log_targets::clone, "skipping candidate project: {}", platform::format_error_chain(error));
}

void log_unreadable_info(const platform::Error& error) {
    if (log::enabled(log::Level::Debug, log_targets::clone))
        log::debug(log_targets::clone, "skipping candidate project, failed to get info: {}",
                   platform::format_error_chain(error));
}

void log_missing_info() { log::debug(log_targets::clone, "skipping candidate project with missing info"); }

void log_invalid_version(std::string_view version, const platform::Error& error) {
    log::warn(log_targets::clone, "skipping candidate project with invalid SemVer version {}: {}", version,
              error.message());
}

void log_skipped_prerelease(const platform::semver::Version& version, std::string_view usage) {
    log::debug(log_targets::clone, "skipping prerelease {} of {},\ndue to the default constraint `*`",
               version.to_string(), usage);
}

platform::ErrorPtr no_candidate_error(std::string usage, const std::optional<std::string>& requested_text,
                                      std::vector<platform::semver::Version> prereleases) {
    // A requested version decides the error by itself; the pre-release list is not looked at.
    if (requested_text)
        return platform::make_error<CliError>(CliError::MissingProjectVersion{std::move(usage), *requested_text});
    if (prereleases.empty()) return platform::make_error<CliError>(CliError::MissingProject{std::move(usage)});
    // `std::unique` drops only neighbouring repeats, so the sort must come first: 1.0.0-a,
    // 2.0.0-b, 1.0.0-a becomes 2.0.0-b, 1.0.0-a.
    std::sort(prereleases.begin(), prereleases.end(), std::greater<>());
    prereleases.erase(std::unique(prereleases.begin(), prereleases.end()), prereleases.end());
    std::vector<std::string> texts;
    for (const auto& version : prereleases)
        texts.push_back(version.to_string());
    return platform::make_error<CliError>(
        CliError::OnlyPrereleaseVersions{std::move(usage), fmt::format("{}", fmt::join(texts, ", "))});
}

} // namespace bundra::cli::candidate_choice_detail
