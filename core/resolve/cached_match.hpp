#pragma once

#include "core/project/local_src_project.hpp"
#include "core/project/project_reader.hpp"
#include "core/resolve/local_cache.hpp"
#include "core/resolve/log_targets.hpp"

#include "platform/error/error.hpp"
#include "platform/log/logger.hpp"

#include <optional>
#include <string>
#include <utility>
#include <string_view>

namespace bundra::resolve {

// The candidate's canonical checksum, to match it with installed copies; none when it lacks either
// project file, or when the checksum fails, which writes one Debug record naming the candidate's
// `kind`.
template <project::ProjectReader P>
std::optional<std::string> checksum_to_match(const P& candidate, std::string_view kind) {
    auto checksum = candidate.checksum_canonical_hex();
    if (!checksum) {
        if (platform::log::enabled(platform::log::Level::Debug, log_targets::combined))
            platform::log::debug(log_targets::combined,
                                 "{}-project checksum_canonical_hex failed; skipping local-cache match: {}", kind,
                                 platform::format_error_chain(checksum.error()));
        return std::nullopt;
    }
    return std::move(*checksum);
}

// The installed copy whose canonical checksum is the candidate's, taken out of `cache`; none when
// nothing matches. `kind` only names the candidate in the log. With nothing installed the
// candidate is not read at all. A candidate without both project files matches nothing; one
// whose checksum fails matches nothing either, and the cache is left as it was.
template <project::ProjectReader P>
std::optional<project::LocalSrcProject> cached_match_checksum_canonical_hex(LocalCache& cache, const P& candidate,
                                                                            std::string_view kind) {
    if (cache.empty()) return std::nullopt;
    const auto checksum = checksum_to_match(candidate, kind);
    if (!checksum) return std::nullopt;
    return cache.take(*checksum);
}

} // namespace bundra::resolve
