#pragma once

#include <compare>
#include <string_view>

namespace platform::semver {

// Pre-release precedence of two identifier texts ("alpha.1"): identifier by identifier,
// numeric ones numerically and below alphanumeric ones, alphanumeric ones in ASCII order, a
// shorter list below a longer one it begins. An empty text (a release) ranks above every
// pre-release.
std::strong_ordering compare_prerelease(std::string_view a, std::string_view b);

// The order of build metadata, only a last tie-break: as pre-releases, except that an empty
// text ranks lowest and numeric identifiers with equal values order by their length.
std::strong_ordering compare_build(std::string_view a, std::string_view b);

} // namespace platform::semver
