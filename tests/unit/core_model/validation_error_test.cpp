/*
 * Pins the exact wording of interchange project validation errors and whether they expose a cause.
 * Errors made from plain values must have a null source(), while errors that wrap another error
 * hand it out through source(), from where format_error_chain appends it to the message. Two table
 * tests walk pairs of an error and its expected string, and a last test covers copying. The
 * version and datetime causes come from the real parsers, so a change in their wording fails these
 * tests too.
 */
#include "core/model/validation_error.hpp"

#include "platform/semver/version.hpp"
#include "platform/semver/version_req.hpp"
#include "platform/time/rfc3339_parser.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using E = InterchangeProjectValidationError;

// Returns a fixed text, so the three rows that quote it do not depend on the wording of an IRI
// parser.
platform::ErrorPtr iri_error() { return platform::make_error<platform::MessageError>("relative IRI without scheme"); }

// The datetime row is built with the parser's error and still must have no source(): the reason
// already stands in the message after the colon, and a cause would print it a second time.
TEST(InterchangeProjectValidationError, MessagesWithoutCause) {
    // Arguments go into the sentences as given, so `no keys` yields `with keys no keys`. The
    // checksum length rows take the expected length before the actual one: 40 and 39 read as
    // expected 40, got 39. An actual length of 0 is reported like any other.
    const std::pair<E, std::string_view> cases[] = {
        {E::UnknownUsageKind{"`dir`, `publisher`"},
         "`.project.json` declares a usage this bundra cannot interpret, with keys `dir`, `publisher`;\nit is either "
         "a usage kind from a newer bundra, in which case upgrading\nbundra will resolve it, or a malformed entry"},
        {E::UnknownUsageKind{"no keys"},
         "`.project.json` declares a usage this bundra cannot interpret, with keys no keys;\nit is either a usage "
         "kind from a newer bundra, in which case upgrading\nbundra will resolve it, or a malformed entry"},
        {E::InvalidCreatedTime{"2025-03-13T10:00:00", platform::time::parse_rfc3339("2025-03-13T10:00:00").error()},
         "failed to parse `2025-03-13T10:00:00` as RFC3339 datetime: missing UTC offset (`Z`, `+hh:mm` or `-hh:mm`)"},
        {E::InvalidChecksumAlg{"sha256"},
         "invalid file checksum algorithm `sha256`, expected one of:\nSHA1, SHA224, SHA256, SHA-384, SHA3-256, "
         "SHA3-384, SHA3-512\nBLAKE2b-256, BLAKE2b-384, BLAKE2b-512, BLAKE3\nMD2, MD4, MD5, MD6, ADLER32"},
        {E::IncorrectChecksumLen{ChecksumAlgorithm::Sha1, 40, 39},
         "invalid hex checksum length for SHA1: expected 40 char(s), got 39 char(s)"},
        {E::IncorrectChecksumLen{ChecksumAlgorithm::Sha384, 96, 0},
         "invalid hex checksum length for SHA-384: expected 96 char(s), got 0 char(s)"},
        {E::NonHexChecksumChars{"abcg"}, "checksum `abcg`\ncontains invalid symbols (only `A-Fa-f0-9` are allowed)"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.source(), nullptr) << message;
    }
}

TEST(InterchangeProjectValidationError, MessagesWithTheParsersErrorAsCause) {
    // Both texts must fail to parse, since error() is read without a check: `1.0` ends right after
    // its minor number, and `>=1 <2` has no comma between its two comparators.
    const auto version_error = platform::semver::Version::parse("1.0").error();
    const auto req_error = platform::semver::VersionReq::parse(">=1 <2").error();
    // One path error serves three rows, which therefore differ only in the sentence that leads up
    // to it.
    const RelativePathError path_error(RelativePathError::Kind::ContainsParent, "../a.sysml");
    const auto purl_error = platform::make_error<platform::MessageError>("publisher segment is empty");
    // In a formatted chain the message is followed by two spaces, `caused by: `, the cause and a
    // newline. The purl row shows its reason twice, because that message quotes the reason and the
    // error also keeps it as its source.
    const std::pair<E, std::string_view> cases[] = {
        {E::InvalidWebsite{"not an iri", iri_error()},
         "invalid website (`website` field in `.project.json`) `not an iri`  caused by: relative IRI without "
         "scheme\n"},
        {E::InvalidUsageResource{"::", iri_error()},
         "invalid usage resource `::`  caused by: relative IRI without scheme\n"},
        {E::InvalidMetamodel{"sysml", iri_error()},
         "invalid metamodel (`metamodel` field in `.meta.json`) `sysml`  caused by: relative IRI without scheme\n"},
        {E::InvalidProjectVersion{"1.0", version_error},
         "project has an invalid Semantic Version `1.0`  caused by: unexpected end of input while parsing minor "
         "version number\n"},
        {E::InvalidUsageVersionConstraint{"urn:kpar:a", ">=1 <2", req_error},
         "failed to parse version constraint `>=1 <2` of usage\n`urn:kpar:a` as a Semantic Version constraint  "
         "caused by: expected comma after major version number, found '<'\n"},
        {E::InvalidPathInIndex{path_error},
         "exported symbol index (`index` field in `.meta.json`) references an invalid path  caused by: path "
         "`../a.sysml` contains a forbidden relative component `..`\n"},
        {E::InvalidPathInChecksum{path_error},
         "source file checksum (`checksum` field in `.meta.json`) references an invalid path  caused by: path "
         "`../a.sysml` contains a forbidden relative component `..`\n"},
        {E::InvalidUsagePath{"acme", "lib", path_error},
         "path usage for `acme`/`lib` references an invalid path  caused by: path `../a.sysml` contains a forbidden "
         "relative component `..`\n"},
        {E::MalformedUsageBundraPurl{"pkg:bundra//lib", purl_error},
         "malformed `pkg:bundra` IRI `pkg:bundra//lib`: publisher segment is empty  caused by: publisher segment is "
         "empty\n"},
    };
    for (const auto& [error, chain] : cases) {
        // Stops at the first row without a cause, naming it by its expected chain, before the
        // chain is formatted.
        ASSERT_NE(error.source(), nullptr) << chain;
        EXPECT_EQ(platform::format_error_chain(error), chain);
    }
}

TEST(InterchangeProjectValidationError, CopiesKeepTheirCause) {
    const E original = E::InvalidPathInIndex{RelativePathError(RelativePathError::Kind::Absolute, "/x")};
    const E copy = original;
    EXPECT_EQ(copy.source()->message(), "path `/x` is absolute");
    // Comparing addresses rules out a cause shared by both errors: the copy must own an equal but
    // separate object.
    EXPECT_NE(copy.source(), original.source());
}

} // namespace
} // namespace bundra::model
