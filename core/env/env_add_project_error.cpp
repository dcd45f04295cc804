/*
 * Forwards a failed project read to the wrapped error and words the missing-info case itself,
 * which has no cause.
 */
#include "core/env/env_add_project_error.hpp"

#include <fmt/format.h>

namespace bundra::env {

std::string EnvAddProjectError::message() const {
    if (const auto* read = std::get_if<ProjectRead>(&variant())) return read->error.message();
    return fmt::format("missing project info at `{}`", std::get<MissingInfo>(variant()).project_dir);
}

const platform::Error* EnvAddProjectError::source() const {
    const auto* read = std::get_if<ProjectRead>(&variant());
    // Skips the wrapped error itself, whose text message() already gives; returning it would
    // repeat that text along a cause chain.
    return read ? read->error.source() : nullptr;
}

} // namespace bundra::env
