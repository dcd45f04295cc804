/*
 * Walks from a starting path towards the root, asking a caller's test about each position until it
 * accepts one, fails, or no parent is left. The loop holds the current position, and a helper
 * picks the next one, switching to a canonical path when the relative one runs out.
 */
#include "core/config/discover_upwards.hpp"

#include "core/config/log_targets.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

namespace bundra::config {
namespace {

namespace log = platform::log;

// Where the walk goes after `position` was tested: its parent, or nothing when the walk ends.
std::optional<std::string> next_position(const std::string& position) {
    const auto parent = platform::fs::parent(position);
    if (!parent) {
        log::debug(log_targets::discover, "discover: not found");
        return std::nullopt;
    }
    // With `/w` as working directory and no links, `a/b` is followed by `a`, whose parent is
    // empty; `a` then canonicalises to `/w/a`, and the walk goes on at `/w`.
    if (!parent->empty()) {
        log::debug(log_targets::discover, "discover: checking in `{}`", *parent);
        return std::string(*parent);
    }
    log::debug(log_targets::discover, "discover: hit empty relative path, trying to canonicalize");
    // It is `position` that gets canonicalised, not its empty parent, which names no directory.
    const auto canonical = platform::fs::fs_canonicalize(position);
    if (!canonical) {
        // Testing the same position again would answer the same, so the walk ends here.
        log::debug(log_targets::discover, "discover: unable to canonicalize path `{}`: {}", position,
                   canonical.error().message());
        return std::nullopt;
    }
    const auto canonical_parent = platform::fs::parent(*canonical);
    if (!canonical_parent) {
        log::debug(log_targets::discover, "discover: canonicalized path `{}` has no parent either", *canonical);
        return std::nullopt;
    }
    return std::string(*canonical_parent);
}

} // namespace

platform::fs::FsResult<std::optional<std::string>> discover_upwards(std::string_view start, const DirectoryTest& test) {
    std::optional<std::string> position(start);
    while (position) {
        const auto found = test(*position);
        // A failing test ends the search at once, so an error is not mistaken for "not here" and
        // passed over for a parent.
        if (!found) return std::unexpected(found.error());
        if (*found) {
            log::debug(log_targets::discover, "discover: found in `{}`", *position);
            return position;
        }
        position = next_position(*position);
    }
    return std::nullopt;
}

} // namespace bundra::config
