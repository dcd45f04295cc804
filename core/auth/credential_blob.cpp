/*
 * Reads and writes the JSON text in which credentials are stored. Reading is driven by
 * json::Record tables that tie keys to struct members, with small decode functions for members
 * that need a form of their own; writing is spelled out by hand in write_record and
 * serialize_credential_blob. No common table links the two sides, so a new field has to be added
 * to both. Keys a credential or the blob does not know are kept in `extra` and written back.
 */
#include "core/auth/credential_blob.hpp"

#include "platform/json/json_decode.hpp"
#include "platform/json/json_record.hpp"
#include "platform/json/json_writer.hpp"
#include "platform/time/rfc3339_parser.hpp"
#include "platform/time/time_format.hpp"

#include <array>

namespace bundra::auth {

namespace json = platform::json;

namespace {

// RFC 3339 in UTC, with the fraction only when the instant has one.
std::string utc_timestamp(platform::time::Instant instant) {
    std::string whole = platform::time::format_rfc3339_utc(platform::time::Instant{instant.seconds, 0});
    if (instant.nanoseconds == 0) return whole;
    // Padding to nine digits keeps the place value: 5000000 nanoseconds become `005000000` and,
    // once trimmed, `005`. The loop stops in time because a nonzero value has a digit other than
    // 0.
    std::string fraction = fmt::format("{:09}", instant.nanoseconds);
    while (fraction.back() == '0')
        fraction.pop_back();
    // Goes in before the last character, which relies on the formatter ending its text with a
    // one-character zone, `Z`.
    whole.insert(whole.size() - 1, "." + fraction);
    return whole;
}

json::Result<CredentialScheme> decode_scheme(json::Decoder& d) {
    static constexpr std::array<std::string_view, 1> words{"bearer"};
    // With a single accepted word the index itself says nothing new. A second scheme would need a
    // choice by index here and another in write_record, which writes `bearer` outright.
    auto index = d.word(words);
    if (!index) return std::unexpected(index.error());
    return CredentialScheme::Bearer;
}

json::Result<std::optional<platform::time::Instant>> decode_timestamp(json::Decoder& d) {
    auto text = json::Decode<std::optional<std::string>>::decode(d);
    if (!text) return std::unexpected(text.error());
    // A JSON null reads as no expiry. Text that is not a valid timestamp is an error and fails the
    // whole decoding.
    if (!*text) return std::optional<platform::time::Instant>();
    auto instant = platform::time::parse_rfc3339(**text);
    if (!instant) return std::unexpected(json::Error::data(instant.error().message()));
    return std::optional<platform::time::Instant>(*instant);
}

json::Result<SubjectType> decode_subject_type(json::Decoder& d) {
    auto text = d.string();
    if (!text) return std::unexpected(text.error());
    // Any string is accepted and kept as written; a word that kind() does not know shows up as
    // Other instead of failing here.
    return SubjectType(std::move(*text));
}

// An object with `type` and `name` (other keys ignored) or the array [type, name].
const json::Record<CredentialSubject>& subject_record() {
    // As a function-local static the table is built once, on first use, and does not depend on the
    // order in which globals are initialised.
    static const json::Record<CredentialSubject> record(
        "CredentialSubject", {json::required("type", &CredentialSubject::type, decode_subject_type),
                              json::required("name", &CredentialSubject::name)});
    return record;
}

json::Result<std::optional<CredentialSubject>> decode_subject(json::Decoder& d) {
    // The test must leave a value other than null unread, because the subject record decodes it
    // next from the same decoder.
    auto is_null = d.null();
    if (!is_null) return std::unexpected(is_null.error());
    if (*is_null) return std::optional<CredentialSubject>();
    auto subject = subject_record().decode(d);
    if (!subject) return std::unexpected(subject.error());
    return std::optional<CredentialSubject>(std::move(*subject));
}

json::Result<std::vector<ValidatedSurface>> decode_validated(json::Decoder& d) {
    return json::decode_list<ValidatedSurface>(d, [](json::Decoder& element) -> json::Result<ValidatedSurface> {
        auto text = element.string();
        if (!text) return std::unexpected(text.error());
        return ValidatedSurface(std::move(*text));
    });
}

const json::Record<CredentialRecord>& credential_record() {
    static const json::Record<CredentialRecord> record = [] {
        json::Record<CredentialRecord> r(
            "CredentialRecord",
            {json::required("key", &CredentialRecord::key), json::required("globs", &CredentialRecord::globs),
             json::required("scheme", &CredentialRecord::scheme, decode_scheme),
             json::required("secret", &CredentialRecord::secret),
             json::optional("expires_at", &CredentialRecord::expires_at, decode_timestamp),
             json::optional("subject", &CredentialRecord::subject, decode_subject),
             json::optional("token_name", &CredentialRecord::token_name),
             json::optional("token_prefix", &CredentialRecord::token_prefix),
             json::defaulted("validated", &CredentialRecord::validated, decode_validated)});
        // Together with write_extra this lets a credential be read and stored again without losing
        // keys that have no member here.
        r.keep_unknown(&CredentialRecord::extra);
        return r;
    }();
    return record;
}

json::Result<std::vector<CredentialRecord>> decode_records(json::Decoder& d) {
    return json::decode_list<CredentialRecord>(
        d, [](json::Decoder& element) { return credential_record().decode(element); });
}

const json::Record<CredentialBlob>& blob_record() {
    static const json::Record<CredentialBlob> record = [] {
        json::Record<CredentialBlob> r("CredentialBlob",
                                       {json::required("version", &CredentialBlob::version),
                                        json::defaulted("credentials", &CredentialBlob::credentials, decode_records)});
        r.keep_unknown(&CredentialBlob::extra);
        return r;
    }();
    return record;
}

// Does not check for keys already written, so `extra` must hold no known key, or the object would
// contain it twice.
void write_extra(json::Writer& w, const json::Object& extra) {
    for (const auto& [key, value] : extra) {
        w.key(key);
        w.value(value);
    }
}

void write_optional_string(json::Writer& w, std::string_view key, const std::optional<std::string>& value) {
    // An absent value leaves out the key altogether; no null is written.
    if (!value) return;
    w.key(key);
    w.string(*value);
}

void write_record(json::Writer& w, const CredentialRecord& record) {
    w.begin_object();
    w.key("key");
    w.string(record.key);
    w.key("globs");
    w.begin_array();
    for (const auto& glob : record.globs)
        w.string(glob);
    w.end_array();
    w.key("scheme");
    w.string("bearer");
    w.key("secret");
    w.string(record.secret);
    if (record.expires_at) {
        w.key("expires_at");
        w.string(utc_timestamp(*record.expires_at));
    }
    if (record.subject) {
        w.key("subject");
        w.begin_object();
        w.key("type");
        w.string(record.subject->type.text());
        w.key("name");
        w.string(record.subject->name);
        w.end_object();
    }
    write_optional_string(w, "token_name", record.token_name);
    write_optional_string(w, "token_prefix", record.token_prefix);
    // An empty list is left out, and the reader's `defaulted` entry accepts the missing key.
    if (!record.validated.empty()) {
        w.key("validated");
        w.begin_array();
        for (const auto& surface : record.validated)
            w.string(surface.text());
        w.end_array();
    }
    write_extra(w, record.extra);
    w.end_object();
}

} // namespace

SubjectType::Kind SubjectType::kind() const {
    // Worked out from the text at each call, so the exact spelling is what gets stored. The
    // comparison is case-sensitive: `User` is Other.
    if (text_ == "user") return Kind::User;
    if (text_ == "project") return Kind::Project;
    if (text_ == "oidc") return Kind::Oidc;
    return Kind::Other;
}

ValidatedSurface::Kind ValidatedSurface::kind() const {
    if (text_ == "read") return Kind::Read;
    if (text_ == "api") return Kind::Api;
    return Kind::Other;
}

std::string subject_type_fmt(const SubjectType& type) { return type.text(); }

json::Result<CredentialBlob> decode_credential_blob(std::string_view text) {
    // Makes no version check and hands on the reader's own error; parse_credential_blob adds the
    // first and replaces the second.
    return json::decode(text, [](json::Decoder& d) { return blob_record().decode(d); });
}

std::expected<CredentialBlob, CredentialStoreError> parse_credential_blob(std::string_view text) {
    // The reader's own description is dropped: it could quote the secret.
    auto blob = decode_credential_blob(text);
    if (!blob) return std::unexpected(CredentialStoreError::unreadable());
    // Only the exact version passes, neither older nor newer. The test follows a full decode, so a
    // blob whose layout does not fit is reported as unreadable whatever its version.
    if (blob->version != CREDENTIAL_BLOB_VERSION)
        return std::unexpected(CredentialStoreError::unsupported_blob_version(blob->version, CREDENTIAL_BLOB_VERSION));
    return std::move(*blob);
}

std::string serialize_credential_blob(const CredentialBlob& blob) {
    std::string out;
    // The writer fills `out` through a reference, so the string must outlive it.
    json::Writer w(out, json::Writer::Style::Compact);
    w.begin_object();
    w.key("version");
    // Written as the blob holds it: a value other than CREDENTIAL_BLOB_VERSION gives text that
    // parse_credential_blob refuses.
    w.number(json::Number(static_cast<std::uint64_t>(blob.version)));
    w.key("credentials");
    w.begin_array();
    for (const auto& record : blob.credentials)
        write_record(w, record);
    w.end_array();
    write_extra(w, blob.extra);
    w.end_object();
    return out;
}

} // namespace bundra::auth
