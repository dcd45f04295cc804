#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bundra::project {

// Where a path given to the file resolver lands. Resolution maps these onto its own outcomes.
struct ConfinementOutcome {
    struct Resolved {
        std::string path;
    };
    struct NotFound {
        std::string message;
    };
    struct Unresolvable {
        std::string message;
    };
    std::variant<Resolved, NotFound, Unresolvable> outcome;
};

using ConfinementResult = std::expected<ConfinementOutcome, platform::fs::FsIoError>;

// Resolved when `path` lies, by its canonical form, inside one of `allowed` (checked in order);
// without a list every path is resolved untouched.
ConfinementResult path_confinement_check(const std::optional<std::vector<std::string>>& allowed, std::string_view path);

// `relative` joined onto `base` and canonicalised, then confined; a path that does not exist is
// not found rather than an error.
ConfinementResult resolve_confined_path(const std::optional<std::vector<std::string>>& allowed, std::string_view base,
                                        std::string_view relative);

} // namespace bundra::project
