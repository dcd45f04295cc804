/*
 * Turns each variant of the project validation error into its message and, where there is one, its
 * underlying cause. `message` and `source` visit the stored variant and leave the choice to
 * overload resolution among the `text_of` and `cause_of` functions. The texts carry the offending
 * values, while the details of a nested error mostly stay behind `source` for a caller that prints
 * the whole chain.
 */
#include "core/model/validation_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace validation_error_text {

using E = InterchangeProjectValidationError;

// The keys are inserted without quoting, since the field already holds them in backticks or as "no
// keys".
std::string text_of(const E::UnknownUsageKind& e) {
    return fmt::format("`.project.json` declares a usage this bundra cannot interpret, with keys {};\nit is either a "
                       "usage kind from a newer bundra, in which case upgrading\nbundra will resolve it, or a "
                       "malformed entry",
                       e.keys);
}
std::string text_of(const E::InvalidWebsite& e) {
    return fmt::format("invalid website (`website` field in `.project.json`) `{}`", e.website);
}
std::string text_of(const E::InvalidUsageResource& e) { return fmt::format("invalid usage resource `{}`", e.resource); }
std::string text_of(const E::InvalidMetamodel& e) {
    return fmt::format("invalid metamodel (`metamodel` field in `.meta.json`) `{}`", e.metamodel);
}
std::string text_of(const E::InvalidProjectVersion& e) {
    return fmt::format("project has an invalid Semantic Version `{}`", e.version);
}
std::string text_of(const E::InvalidUsageVersionConstraint& e) {
    return fmt::format("failed to parse version constraint `{}` of usage\n`{}` as a Semantic Version constraint",
                       e.constraint, e.resource);
}
// The parameter is unnamed because the text uses nothing from it; the details of the bad path are
// reached through `cause_of`, as for the checksum variant below.
std::string text_of(const E::InvalidPathInIndex&) {
    return "exported symbol index (`index` field in `.meta.json`) references an invalid path";
}
std::string text_of(const E::InvalidPathInChecksum&) {
    return "source file checksum (`checksum` field in `.meta.json`) references an invalid path";
}
std::string text_of(const E::InvalidUsagePath& e) {
    return fmt::format("path usage for `{}`/`{}` references an invalid path", e.publisher, e.name);
}
// The time parser's text is inlined here and this variant takes the generic `cause_of`, so a
// printed error chain shows it once.
std::string text_of(const E::InvalidCreatedTime& e) {
    return fmt::format("failed to parse `{}` as RFC3339 datetime: {}", e.created, e.error.message());
}
std::string text_of(const E::InvalidChecksumAlg& e) {
    return fmt::format("invalid file checksum algorithm `{}`, expected one of:\nSHA1, SHA224, SHA256, SHA-384, "
                       "SHA3-256, SHA3-384, SHA3-512\nBLAKE2b-256, BLAKE2b-384, BLAKE2b-512, BLAKE3\nMD2, MD4, "
                       "MD5, MD6, ADLER32",
                       e.algorithm);
}
// Both lengths count hex characters, two for a digest byte: a 32-byte digest with one character
// lost reads "expected 64 char(s), got 63 char(s)".
std::string text_of(const E::IncorrectChecksumLen& e) {
    return fmt::format("invalid hex checksum length for {}: expected {} char(s), got {} char(s)",
                       checksum_algorithm_name(e.algorithm), static_cast<unsigned>(e.expected), e.got);
}
std::string text_of(const E::NonHexChecksumChars& e) {
    return fmt::format("checksum `{}`\ncontains invalid symbols (only `A-Fa-f0-9` are allowed)", e.cksum);
}
// A null `source` leaves nothing after the colon instead of being dereferenced.
std::string text_of(const E::MalformedUsageBundraPurl& e) {
    return fmt::format("malformed `pkg:bundra` IRI `{}`: {}", e.iri, e.source ? e.source->message() : std::string());
}

// The returned pointers are borrowed from the error object and must not outlive it. Variants with
// a shared source may give null, which reads as having no cause; those that hold their source by
// value give its address, which is never null.
const platform::Error* cause_of(const E::InvalidWebsite& e) { return e.source.get(); }
const platform::Error* cause_of(const E::InvalidUsageResource& e) { return e.source.get(); }
const platform::Error* cause_of(const E::InvalidMetamodel& e) { return e.source.get(); }
const platform::Error* cause_of(const E::InvalidProjectVersion& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidUsageVersionConstraint& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidPathInIndex& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidPathInChecksum& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidUsagePath& e) { return &e.source; }
const platform::Error* cause_of(const E::MalformedUsageBundraPurl& e) { return e.source.get(); }
// The remaining variants have no cause.
template <class V>
const platform::Error* cause_of(const V&) {
    // The overloads above win over this template for their own variants. A new variant with a
    // source but no overload would compile and silently lose its cause, whereas one without a
    // `text_of` fails to compile.
    return nullptr;
}

} // namespace validation_error_text

std::string InterchangeProjectValidationError::message() const {
    return std::visit([](const auto& v) { return validation_error_text::text_of(v); }, variant());
}

// The lambda takes its argument by reference so that the address `cause_of` returns lies inside
// the stored variant; a by-value parameter would leave it pointing at a destroyed copy.
const platform::Error* InterchangeProjectValidationError::source() const {
    return std::visit([](const auto& v) { return validation_error_text::cause_of(v); }, variant());
}

} // namespace bundra::model
