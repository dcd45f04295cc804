/*
 * Logs in to an index by discovering its endpoints, probing them with the token and storing the
 * token with the globs it applies to. The store is read first, because without a keyring the token
 * must not be sent at all. Probe results gather in one `ProbeResults`, from which
 * `decide_and_store` either refuses the token or writes it. The network work happens between two
 * separate accesses to the store, so the write reads the blob again under an exclusive lock.
 * Problems that do not stop the login go to the reporter.
 */
#include "core/operations/auth/login.hpp"

#include "core/auth/credential_keyring.hpp"
#include "core/auth/credential_store_lock.hpp"
#include "core/auth/stored_credentials.hpp"
#include "core/index/index_discovery.hpp"
#include "core/operations/auth/login_discovery.hpp"
#include "core/operations/auth/probe_request.hpp"
#include "core/operations/auth/surface_probe.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bundra::operations {
namespace {

using Endpoints = std::optional<index::ResolvedIndexEndpoints>;
using LoginResult = std::expected<LoginOutcome, auth::AuthError>;

auth::AuthError store_error(auth::CredentialStoreError error) { return auth::AuthError::Store{std::move(error)}; }

bool is_backend_absent(const auth::CredentialStoreError& error) {
    return error.kind() == auth::CredentialStoreError::Kind::BackendAbsent;
}

// The message of the keyring failure that BackendAbsent holds.
std::string absent_backend_reason(const auth::CredentialStoreError& error) {
    // Falls back to the store error's own message when it holds no cause.
    return error.cause() ? error.cause()->message() : error.message();
}

// Without a keyring nothing can be stored, so the token is sent nowhere.
LoginResult login_without_keyring(const IndexCredentialKey& index, const platform::http::Client& client,
                                  const auth::CredentialStoreError& absent, LoginReporter& reporter) {
    Endpoints endpoints;
    auto discovered =
        index::discover_index_endpoints_no_auth(client, index.location, index::DiscoveryDocument::AllowAbsent);
    if (discovered) {
        endpoints = std::move(*discovered);
    } else {
        // A failed discovery is only reported: the endpoints stay empty and the patterns come from
        // the index URL alone. The outcome is still `LoginNotStored`, a result and not an error.
        reporter.report(LoginEvent{LoginEvent::DiscoveryFailed{platform::format_error_chain(discovered.error())}});
    }
    return LoginNotStored{index.key, credential_pattern_for_index(index.url_prefix, endpoints),
                          absent_backend_reason(absent)};
}

// Tries the token on the read surface and then, if an API root is known, on the API. A client or
// URL that cannot be built is reported and ends the probing, but adds no rejection, so it cannot
// by itself make the login fail.
void run_probes(const IndexCredentialKey& index, const Endpoints& endpoints, const std::string& token,
                ProbeResults& results, LoginReporter& reporter) {
    auto probe_client = build_probe_client();
    if (!probe_client) {
        reporter.report(LoginEvent{
            LoginEvent::ProbeFailed{auth::ProbeSurface::Read, fmt::format("could not build the probe HTTP client: {}",
                                                                    probe_client.error().message())}});
        return;
    }
    // Without discovered endpoints the probe aims at `index.json` under the location the user
    // named.
    const platform::url::Url index_json = endpoints ? index::endpoints_index_json_url(*endpoints)
                                                    : index::index_location_join(index.location, "index.json");
    probe_index_surface(*probe_client, index_json.href(), token, results, reporter);
    // An index without an API root is normal, so the API probe is skipped without a report.
    if (!endpoints || !endpoints->api_root) return;
    auto whoami = endpoints->api_root->join("v1/whoami");
    if (!whoami) {
        reporter.report(LoginEvent{LoginEvent::ProbeFailed{
            auth::ProbeSurface::Api, fmt::format("could not build the whoami URL: {}", whoami.error().message())}});
        return;
    }
    probe_api_surface(*probe_client, whoami->href(), token, results, reporter);
}

// Runs after the case of rejections alone has been refused, so any rejection seen here stands
// beside at least one accepted surface.
void report_outweighed_rejections(const ProbeResults& results, LoginReporter& reporter) {
    for (const auth::SurfaceRejection& rejection : results.rejected) {
        std::vector<std::string> schemes;
        // Challenge schemes are attached only to the read surface's rejection; an API rejection is
        // reported with an empty list.
        if (rejection.surface == auth::ProbeSurface::Read) schemes = results.challenge_schemes;
        reporter.report(LoginEvent{LoginEvent::Rejected{rejection.surface, rejection.status, std::move(schemes)}});
    }
}

auth::CredentialRecord new_record(const std::string& key, const std::vector<std::string>& patterns, std::string token,
                            const ProbeResults& results) {
    auth::CredentialRecord record;
    record.key = key;
    record.globs = patterns;
    record.secret = std::move(token);
    // The subject, token name, token prefix and expiry are known only if a probe produced an
    // identity; otherwise they stay unset and the record is stored without them.
    if (results.identity) {
        record.subject = auth::CredentialSubject{auth::SubjectType(results.identity->subject.type), results.identity->subject.name};
        record.token_name = results.identity->token.name;
        record.token_prefix = results.identity->token.prefix;
        record.expires_at = results.identity->token.expires_at;
    }
    // Records only the surfaces that accepted the token; an empty list marks a token stored
    // without confirmation.
    for (const auth::ProbeSurface surface : results.accepted)
        record.validated.emplace_back(std::string(probe_surface_name(surface)));
    return record;
}

// Puts the record in place of the first one with its key, or at the end.
void put_record(auth::CredentialBlob& blob, auth::CredentialRecord record) {
    // Assigning over the old record replaces it whole, so fields from an earlier login, such as
    // its expiry, do not linger.
    auto same_key = std::ranges::find(blob.credentials, record.key, &auth::CredentialRecord::key);
    if (same_key != blob.credentials.end()) {
        *same_key = std::move(record);
    } else {
        blob.credentials.push_back(std::move(record));
    }
}

// The read-modify-write under the exclusive lock; the blob read here is the current one.
std::expected<void, auth::CredentialStoreError> store_record(const auth::CredentialStore& store, auth::CredentialRecord record) {
    // The lock must span both the read and the write; otherwise a record that another process adds
    // in between would be overwritten by the older blob.
    auto lock = auth::lock_credential_store(store, auth::LockMode::Exclusive);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto blob = auth::read_credential_blob();
    std::expected<void, auth::CredentialStoreError> written;
    if (blob) {
        put_record(*blob, std::move(record));
        written = auth::write_credential_blob(*blob);
    } else {
        // A failed read must not lead to a write, since a blob with just this record would replace
        // whatever the store holds.
        written = std::unexpected(std::move(blob.error()));
    }
    // Reached after a failed read or write as well, so the lock is given back before the result is
    // returned.
    auth::unlock_credential_store(std::move(*lock));
    return written;
}

LoginResult decide_and_store(const auth::CredentialStore& store, const std::string& key, std::vector<std::string> patterns,
                             std::string token, const ProbeResults& results, bool replacing, LoginReporter& reporter) {
    // Only rejections without any acceptance refuse the token. Read accepted and API rejected
    // stores it with read alone validated; no answer either way, as with an unreachable server,
    // stores it with nothing validated.
    if (results.accepted.empty() && !results.rejected.empty())
        return std::unexpected(auth::AuthError::ValidationRejected{key, results.rejected, results.challenge_schemes});
    report_outweighed_rejections(results, reporter);
    if (replacing) reporter.report(LoginEvent{LoginEvent::Replacing{key}});
    // `patterns` is copied into the record because the outcome returned below still needs it,
    // while the token is moved, having no further use.
    auto stored = store_record(store, new_record(key, patterns, std::move(token), results));
    if (stored) return LoginStored{key, std::move(patterns), results.accepted};
    // The keyring may turn out to be absent only at this second access, after the first read
    // succeeded; the outcome is then the same kind as when it is missing from the start.
    if (is_backend_absent(stored.error()))
        return LoginNotStored{key, std::move(patterns), absent_backend_reason(stored.error())};
    return std::unexpected(store_error(std::move(stored.error())));
}

} // namespace

LoginResult login_validate_and_store(const auth::CredentialStore& store, const IndexCredentialKey& index, std::string token,
                                     const platform::http::Client& client, LoginReporter& reporter) {
    const std::string key = index.key;
    auto blob = read_credential_store_locked(store);
    // This test has to come before the general error return: an absent keyring still yields
    // patterns for the user, while other store failures end the login.
    if (!blob && is_backend_absent(blob.error())) return login_without_keyring(index, client, blob.error(), reporter);
    if (!blob) return std::unexpected(store_error(std::move(blob.error())));
    // Serves only the `Replacing` report. `put_record` searches the freshly read blob itself, so a
    // change made during the probes is still handled correctly.
    const bool replacing = std::ranges::any_of(blob->credentials, [&](const auto& r) { return r.key == key; });

    // If this yields no endpoints the login goes on, with the pattern from the index URL and no
    // API probe.
    const Endpoints endpoints = auth_retry_request(client, index.location, token, reporter);
    std::vector<std::string> patterns = credential_pattern_for_index(index.url_prefix, endpoints);
    ProbeResults results;
    run_probes(index, endpoints, token, results, reporter);
    return decide_and_store(store, key, std::move(patterns), std::move(token), results, replacing, reporter);
}

} // namespace bundra::operations
