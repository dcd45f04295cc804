/*
 * Adds next steps to a failed upload's error. hints_for maps the kind of failure to zero or more
 * hints, and publish_error_with_hint appends them to the message.
 */
#include "cli/commands/publish_error_hint.hpp"

#include "cli/commands/command_error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

namespace bundra::cli {

namespace {

using PublishError = bundra::operations::PublishError;

std::string relogin_hint(std::string_view key) {
    return fmt::format("re-run `bundra auth login {}` to store a fresh token", key);
}

std::vector<std::string> hints_for(const PublishError& error, std::string_view index_url) {
    if (const auto* bearer = std::get_if<PublishError::Bearer>(&error.variant())) {
        // Other bearer errors fall through to the empty list, as do the kinds not tested here.
        if (bearer->error.kind() == auth::PublishBearerError::Kind::NoPublishBearer)
            return {fmt::format("or run `bundra auth login {}` to store one", index_url)};
    } else if (const auto* expired = std::get_if<PublishError::StoredCredentialExpired>(&error.variant())) {
        return {relogin_hint(expired->key)};
    } else if (const auto* refused = std::get_if<PublishError::PublishAuthFailed>(&error.variant())) {
        // Two independent tests: a stored credential refused with status 403 gets both hints, one
        // from elsewhere refused with 401 gets none.
        std::vector<std::string> hints;
        if (refused->provenance.kind == bundra::operations::CredentialProvenance::Kind::Stored)
            hints.push_back(relogin_hint(refused->provenance.name));
        if (refused->status == 403)
            hints.push_back("run `bundra auth status` to see which subject the credential\nauthenticates as");
        return hints;
    }
    return {};
}

} // namespace

platform::ErrorPtr publish_error_with_hint(PublishError error, std::string_view index_url) {
    const std::vector<std::string> hints = hints_for(error, index_url);
    // Without hints the error keeps its PublishError type; with them only its text survives,
    // inside a CommandError.
    if (hints.empty()) return platform::make_error<PublishError>(std::move(error));
    return platform::make_error<CommandError>(fmt::format("{}\n{}", error.message(), fmt::join(hints, "\n")));
}

} // namespace bundra::cli
