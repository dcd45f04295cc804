/*
 * Decides whether a path may be used by comparing its canonical form with those of the allowed
 * directories. `resolve_confined_path` joins and canonicalises first, then hands the result to
 * `path_confinement_check`. A refusal or a missing path comes back as an outcome, other file
 * system failures as errors.
 */
#include "core/project/path_confinement.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace bundra::project {

ConfinementResult path_confinement_check(const std::optional<std::vector<std::string>>& allowed,
                                         std::string_view path) {
    using Outcome = ConfinementOutcome;
    if (!allowed) return Outcome{Outcome::Resolved{std::string(path)}};
    std::vector<std::string> canonical_dirs;
    std::optional<std::string> canonical_path;
    for (const auto& dir : *allowed) {
        auto canonical_dir = platform::fs::fs_canonicalize(dir);
        if (!canonical_dir) return std::unexpected(std::move(canonical_dir.error()));
        // Canonicalised once, when the first directory is tried; an empty list never gets here and
        // ends in `Unresolvable`.
        if (!canonical_path) {
            auto canonical = platform::fs::fs_canonicalize(path);
            if (!canonical) return std::unexpected(std::move(canonical.error()));
            canonical_path = std::move(*canonical);
        }
        // The canonical forms are compared, but the answer carries `path` as it was given.
        if (platform::fs::starts_with(*canonical_path, *canonical_dir))
            return Outcome{Outcome::Resolved{std::string(path)}};
        canonical_dirs.push_back(std::move(*canonical_dir));
    }
    return Outcome{Outcome::Unresolvable{
        fmt::format("refusing to resolve path `{}`, is not inside in any of the allowed directories\n{}", path,
                    fmt::join(canonical_dirs, "; "))}};
}

ConfinementResult resolve_confined_path(const std::optional<std::vector<std::string>>& allowed, std::string_view base,
                                        std::string_view relative) {
    using Outcome = ConfinementOutcome;
    const std::string joined = platform::fs::join(base, relative);
    auto canonical = platform::fs::fs_canonicalize(joined);
    if (!canonical) {
        if (canonical.error().error().kind() == platform::ErrorKind::NotFound)
            return Outcome{Outcome::NotFound{fmt::format("path `{}` does not exist", joined)}};
        return std::unexpected(std::move(canonical.error()));
    }
    // What is passed on is canonical, so `Resolved` holds the canonical path here even without a
    // list.
    return path_confinement_check(allowed, *canonical);
}

} // namespace bundra::project
