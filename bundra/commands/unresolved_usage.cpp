/*
 * Builds the error for a usage that could not be resolved, choosing one of three message
 * templates.
 */
#include "bundra/commands/unresolved_usage.hpp"

#include <fmt/format.h>

namespace bundra::cli {

platform::ErrorPtr unresolved_usage_error(const resolve::outcome::UnsupportedUsageType* unsupported,
                                          const resolve::outcome::NotFound* not_found, const std::string& reason,
                                          const std::string& usage, const UnresolvedUsageTexts& texts) {
    // A non-null `unsupported` wins over `not_found`; with both null the `unresolvable` text is
    // used.
    const std::string_view text = unsupported ? texts.unsupported : not_found ? texts.not_found : texts.unresolvable;
    // The template is picked at run time, so its placeholders are checked only when it is
    // formatted.
    return platform::make_error<platform::MessageError>(fmt::format(fmt::runtime(text), usage, reason));
}

} // namespace bundra::cli
