/*
 * Builds the message and the cause of a credential-command error from the variant it holds.
 * `message` tests the alternatives in turn; a rejected login goes through the helpers, which
 * phrase one or several rejections and append notes drawn from the challenge schemes. `source`
 * gives a cause only for alternatives that wrap another error. Line breaks inside the texts are
 * part of the output.
 */
#include "core/auth/auth_error.hpp"

#include "core/auth/challenge_note.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace bundra::auth {
namespace {

std::string single_rejection_sentence(const std::string& index, const SurfaceRejection& rejection) {
    // A 404 on the read surface is ambiguous: the token may be refused or the URL may be wrong, so
    // the sentence names both. A 404 from the API gets no such addition.
    const bool may_be_missing = rejection.surface == ProbeSurface::Read && rejection.status == 404;
    return fmt::format("the index rejected the token for `{}`\n(`{}` answered HTTP {}){}; nothing was stored", index,
                       probe_surface_file(rejection.surface), rejection.status,
                       may_be_missing ? ", or no index exists at this URL" : "");
}

// One item in the list of several rejections; any surface other than the read one is phrased as
// the API.
std::string rejection_phrase(const SurfaceRejection& rejection) {
    if (rejection.surface == ProbeSurface::Read)
        return fmt::format("the index read surface (`index.json`, HTTP {})", rejection.status);
    return fmt::format("the index API (`v1/whoami`, HTTP {})", rejection.status);
}

std::string validation_rejected_message(const AuthError::ValidationRejected& e) {
    std::string text;
    // Relies on at least one rejection being present: an empty list would take the other branch
    // and name no surface at all.
    if (e.rejected.size() == 1) {
        text = single_rejection_sentence(e.index, e.rejected.front());
    } else {
        std::vector<std::string> phrases;
        for (const SurfaceRejection& rejection : e.rejected)
            phrases.push_back(rejection_phrase(rejection));
        // Read 401 and API 403 give "rejected by the index read surface (`index.json`, HTTP 401)
        // and the index API (`v1/whoami`, HTTP 403)".
        text = fmt::format("credential for `{}` was rejected by {} and accepted by no surface;\nnothing was stored",
                           e.index, fmt::join(phrases, " and "));
    }
    // A bearer token cannot answer a basic challenge, so the text points to the variables that
    // can. It follows either form of the message above.
    if (has_basic_challenge(e.challenge_schemes)) {
        text += "\nthis index uses username/password (HTTP basic) authentication; configure\n"
                "`BUNDRA_CRED_<X>_BASIC_USER` / `BUNDRA_CRED_<X>_BASIC_PASS` environment\nvariables instead";
    }
    // Independent of the basic hint: an index that offers several schemes can get both additions,
    // in this order.
    if (auto note = unsupported_challenge_note(e.challenge_schemes)) text += "\n" + *note;
    return text;
}

} // namespace

std::string AuthError::message() const {
    if (const auto* e = std::get_if<NoStoredCredential>(&variant()))
        return fmt::format("no stored credential for `{}`", e->index);
    if (const auto* e = std::get_if<NotHttpIndex>(&variant()))
        return fmt::format("`{}`: not an HTTP(S) index; nothing to authenticate to\n(use an https:// index URL)",
                           e->url);
    if (const auto* e = std::get_if<InvalidIndexUrl>(&variant()))
        return fmt::format("invalid index URL for credential storage: {}", e->message);
    if (const auto* e = std::get_if<ValidationRejected>(&variant())) return validation_rejected_message(*e);
    if (const auto* e = std::get_if<WhoamiDiscoveryFailed>(&variant()))
        return fmt::format("could not read the index configuration for `{}` ({}); cannot resolve its API", e->index,
                           e->error);
    if (const auto* e = std::get_if<NoAdvertisedApi>(&variant()))
        return fmt::format("index `{}` does not advertise an API (`api_root`) in its\ndiscovery configuration, so "
                           "there is no identity endpoint to ask\n(a private index may also hide its configuration "
                           "from clients it\ncannot authenticate)",
                           e->index);
    if (const auto* e = std::get_if<WhoamiCredential>(&variant())) return e->error.message();
    // `Store` is the one alternative left at this point. A new alternative needs its own branch
    // above, or `std::get` throws here.
    return std::get<Store>(variant()).error.message();
}

const platform::Error* AuthError::source() const {
    // Passes on the wrapped error's cause rather than the wrapped error, whose text is already the
    // message; otherwise a printed chain would show it twice.
    if (const auto* e = std::get_if<WhoamiCredential>(&variant())) return e->error.source();
    if (const auto* e = std::get_if<Store>(&variant())) return e->error.source();
    return nullptr;
}

} // namespace bundra::auth
