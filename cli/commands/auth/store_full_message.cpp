/*
 * Words the advice for a credential blob that does not fit the store, depending on whether other
 * logins could be removed.
 */
#include "cli/commands/auth/store_full_message.hpp"

namespace bundra::cli {

std::string store_full_message(const std::vector<auth::CredentialRecord>& records, platform::time::Instant now) {
    // With no stored records there is nothing to log out of, so only a smaller token can help.
    if (records.empty())
        return "the token is too large for this platform's credential store\n(Windows ~2.5 KB limit); use a smaller "
               "token";
    std::string text = "the credential store is full (Windows ~2.5 KB limit); remove a login with\n`bundra auth logout "
                       "<index>` (run `bundra auth status` to list them) or use\na smaller token";
    std::string expired;
    for (const auto& record : records) {
        // Records without an expiry are never listed, nor is one that expires exactly at `now`.
        if (record.expires_at && *record.expires_at < now) expired += "\n  bundra auth logout " + record.key;
    }
    if (!expired.empty()) text += "\nthese stored credentials have expired and are safe to remove:" + expired;
    return text;
}

} // namespace bundra::cli
