/*
 * Turns the events of a login into log records for the user. Each event is a variant, and the
 * reporter tests its alternatives in turn until one matches. Replacing a credential is logged as
 * information, while failed discovery and probes that gave no clear acceptance are warnings. A
 * rejection can write up to three records, because hints drawn from the server's challenge follow
 * the main one.
 */
#include "cli/commands/auth/login_reporter.hpp"

#include "cli/commands/log_targets.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/auth/challenge_note.hpp"
#include "core/auth/cred_env.hpp"

#include "platform/log/logger.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

std::string_view surface_text(auth::ProbeSurface surface) {
    return surface == auth::ProbeSurface::Read ? "index read surface (`index.json`)" : "index API (`v1/whoami`)";
}

} // namespace

void CliLoginReporter::report(const operations::LoginEvent& event) {
    using E = operations::LoginEvent;
    namespace log = platform::log;
    if (const auto* e = std::get_if<E::Replacing>(&event.variant)) {
        log::info(log_targets::auth, "{} existing credential for `{}`", header_verb("Replacing"), e->key);
    } else if (const auto* e = std::get_if<E::DiscoveryFailed>(&event.variant)) {
        log::warn(log_targets::auth,
                  "could not read the index configuration ({});\nscoping the credential to the "
                  "URL-derived pattern",
                  e->message);
    } else if (const auto* e = std::get_if<E::Redirected>(&event.variant)) {
        // A redirect proves nothing about the credential, so the message says that this surface
        // was not validated, not that it refused.
        log::warn(log_targets::auth,
                  "the {} probe was redirected to `{}`; probes do not follow\nredirects, so the "
                  "credential was not validated against that surface",
                  surface_text(e->surface), e->location);
    } else if (const auto* e = std::get_if<E::ProbeFailed>(&event.variant)) {
        log::warn(log_targets::auth, "could not probe the {} ({}); the credential was not\nvalidated against it",
                  surface_text(e->surface), e->message);
    } else if (const auto* e = std::get_if<E::RateLimited>(&event.variant)) {
        log::warn(log_targets::auth,
                  "the {} probe was rate limited (HTTP 429); the credential was\nnot validated against it",
                  surface_text(e->surface));
    } else if (const auto* e = std::get_if<E::Rejected>(&event.variant)) {
        // Only a 404 from the read surface gets the extra remark, because there it may mean a
        // wrong URL and not a bad credential. A 401, or a 404 from the API, is reported with the
        // bare status.
        const bool maybe_missing = e->surface == auth::ProbeSurface::Read && e->status == 404;
        log::warn(log_targets::auth,
                  "the {} rejected the credential (HTTP {}{});\nit was stored anyway because another "
                  "surface accepted it",
                  surface_text(e->surface), e->status,
                  maybe_missing ? ", which can also mean no index exists at this URL" : "");
        // A basic challenge asks for a username and password, so the hint names the two variables
        // to set, built from the key given to the constructor.
        if (auth::has_basic_challenge(e->challenge_schemes)) {
            const std::string name = auth::suggest_credential_env_var_names(key_);
            log::warn(log_targets::auth,
                      "this index uses username/password (HTTP basic) authentication;\nconfigure "
                      "`BUNDRA_CRED_{0}_BASIC_USER` /\n`BUNDRA_CRED_{0}_BASIC_PASS` environment variables "
                      "instead",
                      name);
        }
        // Independent of the basic hint above, so both can appear for one rejection.
        if (auto note = auth::unsupported_challenge_note(e->challenge_schemes))
            log::warn(log_targets::auth, "{}", *note);
    }
}

} // namespace bundra::cli
