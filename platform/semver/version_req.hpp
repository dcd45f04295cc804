#pragma once

#include "platform/semver/comparator.hpp"
#include "platform/semver/semver_error.hpp"
#include "platform/semver/version.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::semver {

// A version requirement: comparators that must all match. No comparator is the requirement
// `*`, which accepts every version without a pre-release.
struct VersionReq {
    std::vector<Comparator> comparators;

    // Comma-separated comparators; spaces around operators and commas are allowed. A bare
    // version means caret; `*`, `x` and `X` stand for a missing minor or patch number, or for
    // the whole requirement when alone.
    static std::expected<VersionReq, SemverError> parse(std::string_view text);

    // The canonical text: comparators joined by ", ", "*" when there is none.
    std::string to_string() const;

    // Every comparator must match; a pre-release version also needs some comparator with the
    // same major.minor.patch and a pre-release of its own, so pre-releases are opted into.
    bool matches(const Version& version) const;

    friend bool operator==(const VersionReq&, const VersionReq&) = default;
};

} // namespace platform::semver
