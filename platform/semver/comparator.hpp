#pragma once

#include "platform/semver/version.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::semver {

enum class Op {
    Exact,     // =I.J.K
    Greater,   // >I.J.K
    GreaterEq, // >=I.J.K
    Less,      // <I.J.K
    LessEq,    // <=I.J.K
    Tilde,     // ~I.J.K: same minor
    Caret,     // ^I.J.K, and a bare version: same leftmost non-zero component
    Wildcard,  // I.J.* and I.*
};

// One operator applied to a version that may lack its minor and patch numbers. A pre-release
// is only present with all three numbers.
struct Comparator {
    Op op = Op::Caret;
    std::uint64_t major = 0;
    std::optional<std::uint64_t> minor;
    std::optional<std::uint64_t> patch;
    std::string pre;

    // The operator and the version as written, wildcards as `*`: "^1.2", ">=1.0.0-rc.1", "1.*".
    std::string to_string() const;

    // Whether the version lies in the comparator's range. Pre-release gating is the
    // requirement's business, not the comparator's.
    bool matches(const Version& version) const;

    friend bool operator==(const Comparator&, const Comparator&) = default;
};

} // namespace platform::semver
