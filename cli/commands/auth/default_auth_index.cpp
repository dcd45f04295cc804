/*
 * Settles which index URL the `auth` commands work on. A URL named by the caller is returned
 * unchanged; otherwise the environment variable, or the configuration when the variable is unset,
 * yields a list of distinct candidates. An empty list falls back to the built-in default, a single
 * entry is the answer, and several give an error that lists them.
 */
#include "cli/commands/auth/default_auth_index.hpp"

#include "core/index/index_location_list.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdlib>

namespace bundra::cli {

namespace {

void push_unique(std::vector<std::string>& list, std::string url) {
    if (std::find(list.begin(), list.end(), url) == list.end()) list.push_back(std::move(url));
}

std::optional<std::string> default_index_variable() {
    const char* value = std::getenv("BUNDRA_DEFAULT_INDEX");
    // A value that is not valid UTF-8 counts as unset, so the configuration decides. An empty
    // string still counts as set.
    if (value == nullptr || !platform::text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

} // namespace

std::vector<std::string> default_index_candidates(const config::Config& config,
                                                  const std::optional<std::string>& default_index_variable) {
    std::vector<std::string> candidates;
    if (default_index_variable) {
        std::string_view rest = *default_index_variable;
        while (true) {
            const auto comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            // Empty pieces are skipped and repeats dropped, so `a,,b,a` gives `a` and `b`.
            if (!piece.empty()) push_unique(candidates, std::string(piece));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // Returns even when no piece was left, so a value of `,` hides the configuration's
        // defaults and leads to the built-in index.
        return candidates;
    }
    for (const auto& index : config.index)
        if (index.is_default) push_unique(candidates, index.url);
    return candidates;
}

std::expected<std::string, platform::MessageError> default_auth_index_url(const config::Config& config) {
    const std::vector<std::string> candidates = default_index_candidates(config, default_index_variable());
    if (candidates.empty()) return std::string(index::builtin_default_index_url());
    if (candidates.size() == 1) return candidates.front();
    return std::unexpected(platform::MessageError(fmt::format(
        "more than one default index is configured ({}); pass an explicit index URL", fmt::join(candidates, ", "))));
}

std::expected<std::string, platform::MessageError> auth_index_or_default(const std::optional<std::string>& index_url,
                                                                        const config::Config& config) {
    if (index_url) return *index_url;
    return default_auth_index_url(config);
}

} // namespace bundra::cli
