/*
 * Words the failure and hands out its cause, which only a failed write has.
 */
#include "core/index/index_init_error.hpp"

#include <fmt/format.h>

namespace bundra::index {

std::string IndexInitError::message() const {
    if (std::holds_alternative<AlreadyExists>(variant()))
        return "`bundra index init` cannot be run on an existing index";
    return fmt::format("failed to write {}", "index.json");
}

const platform::Error* IndexInitError::source() const {
    // Points into this object, so it must not outlive the error.
    if (const auto* e = std::get_if<WriteFailure>(&variant())) return &e->error;
    return nullptr;
}

} // namespace bundra::index
