/*
 * Prints the credentials that are configured, both stored and from the environment, and marks
 * those that cover the default index. The command gathers three inputs in turn: the key of the
 * default index, the `BUNDRA_CRED_*` patterns, and the stored records with an optional note. The
 * core merges them into one coverage value, which `status_text` renders as a single string.
 * Nothing is printed about the credentials until all inputs are read, so a malformed environment
 * or a denied keyring gives an error and no partial list.
 */
#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/command_error.hpp"

#include "cli/commands/auth/default_auth_index.hpp"
#include "cli/commands/auth/expiry_suffix.hpp"
#include "cli/commands/auth/keyring_failures.hpp"
#include "cli/output/stdout_print.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/auth/cred_env.hpp"
#include "core/auth/credential_store.hpp"
#include "core/auth/env_credentials.hpp"
#include "core/auth/stored_credentials.hpp"
#include "core/operations/auth/credential_coverage.hpp"
#include "core/operations/auth/index_credential_key.hpp"

#include "platform/time/time_format.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace bundra::cli {

namespace {

const std::string detail_indent(13, ' ');

// The stored records, or none with the note why the keyring could not be asked.
struct StoredRecords {
    std::vector<auth::CredentialRecord> records;
    // When this is set, `records` is empty and the output says why only environment credentials
    // are shown.
    std::optional<std::string> note;
};

std::expected<StoredRecords, platform::ErrorPtr> read_stored_records() {
    auto store = auth::open_credential_store();
    // A store that cannot be opened does not fail the command; its message becomes the note and
    // the environment credentials are still listed.
    if (!store) return StoredRecords{{}, store.error().message()};
    auto blob = auth::read_credential_store_locked(*store);
    if (blob) return StoredRecords{std::move(blob->credentials), std::nullopt};
    const auth::CredentialStoreError& error = blob.error();
    if (error.kind() == auth::CredentialStoreError::Kind::BackendAbsent)
        return StoredRecords{{}, keyring_backend_reason(error)};
    // A denied keyring may well hold records, so it is an error; an empty list would wrongly tell
    // the user that nothing is stored.
    if (error.kind() == auth::CredentialStoreError::Kind::BackendDenied)
        return std::unexpected(keyring_denied_failure(error).error());
    return std::unexpected(command_failure_from(error).error());
}

// The leading spaces belong to the mark, so a line without the mark gets no trailing blanks.
std::string default_mark(bool covers) {
    return covers ? "  " + styled(TerminalStyle::Quiet, "(default index)") : std::string();
}

std::string detail_line(std::string_view label, std::string_view value, TerminalStyle style = TerminalStyle::Quiet) {
    return fmt::format("{}{} {}\n", detail_indent, styled(style, label), value);
}

std::string stored_text(const operations::StoredCredentialStatus& status) {
    std::vector<std::string> surfaces;
    for (const auto& surface : status.validated) surfaces.push_back(surface.text());
    // A credential that no probe confirmed is shown in the warning style, to stand out from the
    // quiet list of validated surfaces.
    const std::string validation =
        surfaces.empty() ? styled(TerminalStyle::Warning, "not validated")
                         : styled(TerminalStyle::Quiet, fmt::format("validated ({})", fmt::join(surfaces, ", ")));
    std::string text = fmt::format("{} {}  {}{}\n", header_verb("Stored"), styled(TerminalStyle::Key, status.key),
                                   validation, default_mark(status.covers_default_index));
    text += detail_line("covers:", fmt::format("{}", fmt::join(status.globs, ", ")));
    if (status.subject)
        text += detail_line("subject:", fmt::format("{} {}", status.subject->type.text(), status.subject->name));
    if (status.token_prefix) text += detail_line("token prefix:", *status.token_prefix);
    // A record without an expiry gets no line at all. If the expiry is known but the days left are
    // not, the suffix is given 0 days.
    if (status.expires_at)
        text += detail_line("expires:", platform::time::format_utc_timestamp(*status.expires_at) +
                                            expiry_suffix(status.expired, true, status.days_left.value_or(0)));
    // Other credentials take precedence over this one for some use, so the label has the warning
    // style and not the default quiet one.
    if (!status.overridden_by.empty())
        text += detail_line("shadowed by:", fmt::format("{}", fmt::join(status.overridden_by, ", ")),
                            TerminalStyle::Warning);
    return text;
}

std::string status_text(const operations::CredentialCoverage& coverage, const std::optional<std::string>& note) {
    std::string text;
    if (note) {
        text += styled(TerminalStyle::Note, "note:") +
                fmt::format(" no OS keyring backend is available ({}); showing\n"
                            "`BUNDRA_CRED_*` environment credentials only\n",
                            *note);
    }
    for (std::size_t i = 0; i < coverage.stored.size(); ++i) {
        // The blank line goes between stored entries only, since each of them spans several lines;
        // environment entries take one line each and follow directly.
        if (i > 0) text += "\n";
        text += stored_text(coverage.stored[i]);
    }
    for (const auto& env : coverage.env)
        text += fmt::format("{} {}  {}{}\n", header_verb("Env"), styled(TerminalStyle::Key, env.name), env.pattern,
                            default_mark(env.covers_default_index));
    // This line can follow the keyring note, as the two tests are independent.
    if (coverage.stored.empty() && coverage.env.empty())
        text += "No credentials configured (no stored credentials, no `BUNDRA_CRED_*` variables).\n";
    return text;
}

} // namespace

CliResult auth_status_command(const config::Config& config) {
    std::optional<std::string> default_key;
    if (auto index = default_auth_index_url(config)) {
        // An index URL that yields no key is passed over silently: `default_key` stays empty, and
        // the list is printed without a default mark.
        if (auto key = operations::credential_key_for_index_url(*index)) default_key = key->key;
    } else {
        print_stdout(styled(TerminalStyle::Note, "note:") +
                     " more than one default index is configured; no entry\nis marked as the default index\n");
    }
    // The environment is read before the keyring, so an error in the variables ends the command
    // without a keyring access.
    auto table = auth::read_cred_env(auth::bundra_cred_environment());
    if (!table) return command_failure_from(table.error());
    std::vector<operations::EnvCredentialSummary> env;
    // Only the name and the URL pattern are copied, so users, passwords and tokens from the
    // environment stay out of the status. A NAME of `CI` is listed as `BUNDRA_CRED_CI`.
    for (const auto& [name, pattern] : table->url) env.push_back({"BUNDRA_CRED_" + name, pattern, false});

    auto stored = read_stored_records();
    if (!stored) return std::unexpected(stored.error());
    // Only the records are moved out of `stored`; its note is still needed for the text below.
    const operations::CredentialCoverage coverage = operations::credentials_covering_url(
        std::move(stored->records), std::move(env), platform::time::Instant::now(), default_key);
    print_stdout(status_text(coverage, stored->note));
    return {};
}

} // namespace bundra::cli
