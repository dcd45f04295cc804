#pragma once

#include "platform/semver/semver_error.hpp"

#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace platform::semver {

// A Semantic Versioning 2.0.0 version. `pre` and `build` hold the identifier texts after
// `-` and `+` ("rc.1"), empty when absent.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;
    std::string build;

    // The strict text form: three numbers without leading zeros, no prefix, no spaces.
    static std::expected<Version, SemverError> parse(std::string_view text);

    // "1.2.3-rc.1+build.5".
    std::string to_string() const;

    // The total order: precedence, then build metadata as the last tie-break. Equality is
    // equality of every part, build metadata included.
    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    friend bool operator==(const Version& a, const Version& b) = default;
};

// Semantic Versioning precedence: build metadata is ignored.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

} // namespace platform::semver

template <>
struct std::hash<platform::semver::Version> {
    std::size_t operator()(const platform::semver::Version& v) const noexcept;
};
