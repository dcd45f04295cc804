/*
 * Turns the body of a whoami answer into a WhoamiIdentity. The records below map JSON keys to
 * struct fields, and the outer one decodes its two nested objects through the inner ones. Parsing
 * reports errors as results, while the fetch on top of it folds read and parse failures into an
 * empty optional.
 */
#include "core/operations/auth/whoami_identity.hpp"

#include "core/operations/auth/log_targets.hpp"
#include "platform/http/body_text.hpp"
#include "platform/json/json_record.hpp"
#include "platform/log/logger.hpp"
#include "platform/time/rfc3339_parser.hpp"

namespace bundra::operations {
namespace {

namespace json = platform::json;

// Null gives an empty instant. Text that is not RFC 3339 is a data error, so a malformed
// `expires_at` fails the parse instead of passing as a token without expiry.
json::Result<std::optional<platform::time::Instant>> decode_timestamp(json::Decoder& d) {
    auto text = json::Decode<std::optional<std::string>>::decode(d);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::nullopt;
    auto instant = platform::time::parse_rfc3339(**text);
    if (!instant) return std::unexpected(json::Error::data(instant.error().message()));
    return std::optional(*instant);
}

const json::Record<WhoamiIdentity::Subject> kSubject("WhoamiSubject",
                                                     {json::required("type", &WhoamiIdentity::Subject::type),
                                                      json::required("name", &WhoamiIdentity::Subject::name)});

// These fields are declared defaulted, unlike the subject's, and each is an optional in the
// struct, so a caller must test it before use.
const json::Record<WhoamiIdentity::Token>
    kToken("WhoamiToken", {json::defaulted("name", &WhoamiIdentity::Token::name),
                           json::defaulted("prefix", &WhoamiIdentity::Token::prefix),
                           json::defaulted("expires_at", &WhoamiIdentity::Token::expires_at, &decode_timestamp)});

const json::Record<WhoamiIdentity>
    kBody("WhoamiBody",
          {json::required("subject", &WhoamiIdentity::subject, [](json::Decoder& d) { return kSubject.decode(d); }),
           json::required("token", &WhoamiIdentity::token, [](json::Decoder& d) { return kToken.decode(d); })});

} // namespace

json::Result<WhoamiIdentity> parse_whoami_body(std::string_view body) {
    return json::decode(body, [](json::Decoder& d) { return kBody.decode(d); });
}

std::optional<WhoamiIdentity> fetch_whoami(platform::http::Response& response) {
    // Asked once up front, so the error chain is formatted only when a debug record will be
    // written.
    const bool debug = platform::log::enabled(platform::log::Level::Debug, log_targets::auth_command);
    auto body = platform::http::read_body_text(response);
    if (!body) {
        if (debug)
            platform::log::debug(log_targets::auth_command, "whoami body was not read: {}",
                                 platform::format_error_chain(body.error()));
        return std::nullopt;
    }
    // From here on the failure is one of content, so the record includes the text that was
    // received.
    auto identity = parse_whoami_body(*body);
    if (!identity) {
        if (debug)
            platform::log::debug(log_targets::auth_command, "whoami body was not parsed: {};\nbody: {}",
                                 identity.error().message(), *body);
        return std::nullopt;
    }
    return std::move(*identity);
}

} // namespace bundra::operations
