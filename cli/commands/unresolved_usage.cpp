#include "cli/commands/unresolved_usage.hpp"

#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::cli {

platform::ErrorPtr unresolved_usage_error(const resolve::outcome::UnsupportedUsageType* unsupported,
                                          const resolve::outcome::NotFound* not_found, const std::string& reason,
                                          const std::string& usage, const UnresolvedUsageTexts& texts) {
    const std::string_view text = unsupported ? texts.unsupported : not_found ? texts.not_found : texts.unresolvable;
    // The usage may be a URL with a user name and password in it, and the reason may repeat it.
    return platform::make_error<platform::MessageError>(fmt::format(
        fmt::runtime(text), platform::url::redact_url_userinfo(usage), platform::url::redact_url_userinfo(reason)));
}

} // namespace bundra::cli
