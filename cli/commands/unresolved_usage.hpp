#pragma once

#include "core/resolve/resolution_outcome.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <string_view>

namespace bundra::cli {

// The failure texts a command gives for a usage that resolution did not resolve, by kind of
// answer; each takes the usage's display text, then the resolver's reason.
struct UnresolvedUsageTexts {
    std::string_view unsupported;
    std::string_view not_found;
    std::string_view unresolvable;
};

// The texts of `clone` and `env install`.
inline constexpr UnresolvedUsageTexts lookup_unresolved_texts{
    "locator type of {} is not supported: {}",
    "usage {} was not found: {}",
    "usage {} is not resolvable: {}",
};

// The failure for an answer other than `Resolved` (which must not be passed).
platform::ErrorPtr unresolved_usage_error(const resolve::outcome::UnsupportedUsageType* unsupported,
                                          const resolve::outcome::NotFound* not_found, const std::string& reason,
                                          const std::string& usage, const UnresolvedUsageTexts& texts);

template <class Candidates>
platform::ErrorPtr unresolved_usage_error(const resolve::ResolutionOutcome<Candidates>& outcome,
                                          const std::string& usage, const UnresolvedUsageTexts& texts) {
    return unresolved_usage_error(std::get_if<resolve::outcome::UnsupportedUsageType>(&outcome.variant()),
                                  std::get_if<resolve::outcome::NotFound>(&outcome.variant()), *outcome.reason(),
                                  usage, texts);
}

} // namespace bundra::cli
