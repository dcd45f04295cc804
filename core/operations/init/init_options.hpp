#pragma once

namespace bundra::operations {

// The checks of a new project's information that the user waived.
struct InitOptions {
    // Take a version that is not a Semantic Version as written.
    bool no_semver = false;
    // Take a licence that is not an SPDX expression as written.
    bool no_spdx = false;
    friend bool operator==(const InitOptions&, const InitOptions&) = default;
};

} // namespace bundra::operations
