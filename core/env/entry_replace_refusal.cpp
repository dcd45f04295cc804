/*
 * Builds the refusal's one-line text from the four strings the error was constructed with.
 */
#include "core/env/entry_replace_refusal.hpp"

#include <fmt/format.h>

namespace bundra::env {

std::string EntryReplaceRefusal::message() const {
    return fmt::format("refusing to replace the entry of `{}` version `{}` at `{}`: {}", iri_, version_, path_,
                       reason_);
}

} // namespace bundra::env
