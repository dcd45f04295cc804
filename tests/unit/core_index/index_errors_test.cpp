/*
 * Checks the wording and the cause chain of the index errors by building each one by hand, or by
 * provoking it with an IRI that has no index path, and comparing the text exactly. An error's
 * message() is its own line and source() its cause; format_error_chain joins the two. An error
 * that merely holds another must print as the inner one does, without a level of its own. The
 * write failure is built from an errno value, so no disk is involved.
 */
#include "core/index/index_init_error.hpp"
#include "core/index/index_path_error.hpp"
#include "core/index/index_protocol_error.hpp"

#include "core/model/canonical_iri.hpp"
#include "platform/error/error.hpp"

#include <cerrno>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace bundra::index {
namespace {

using E = IndexProtocolError;

constexpr std::string_view kUrl = "https://idx.example/acme/lib/versions.json";

// The IRI must be one without an index path: a failed EXPECT does not leave the function, and
// error() may be read just when the expected holds an error.
IndexPathError path_error(std::string_view iri) {
    auto path = model::iri_to_index_path(iri);
    EXPECT_FALSE(path.has_value()) << iri;
    return IndexPathError(path.error());
}

TEST(IndexErrors, MessagesPutTheirFieldsInTheOrderOfTheirWording) {
    const std::string url(kUrl);
    // Every field is a string, so two swapped fields would still compile; the exact text is what
    // catches it. Field order and wording differ on purpose: VersionRemoved takes URL, project,
    // version but prints version, project, URL.
    const std::pair<E, std::string> cases[] = {
        {E::VersionNotInIndex{url, "1.0"}, "versions.json at `" + url + "` does not list version `1.0`"},
        {E::ProjectNotInIndex{url, "pkg:bundra/acme/lib"},
         "project `pkg:bundra/acme/lib` is not in this index (versions.json at `" + url + "` returned 404)"},
        {E::VersionRemoved{url, "pkg:bundra/acme/lib", "1.0.0"},
         "version `1.0.0` of `pkg:bundra/acme/lib` was removed upstream (versions.json at `" + url +
             "` marks it `status: \"removed\"`)"},
        {E::InvalidVersionEntry{url, "1.0.0", "kpar_digest", "md5:x"},
         "versions.json at `" + url +
             "` has entry for version `1.0.0` with malformed `kpar_digest` = `md5:x` (expected `sha256:<64-hex>`)"},
        {E::VersionsOutOfOrder{url, "1.0.0", "2.0.0"},
         "versions.json at `" + url +
             "` is not in descending semver precedence: `1.0.0` precedes `2.0.0` in wire order"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.source(), nullptr) << message;
    }
}

TEST(IndexErrors, AnIriWithoutIndexPathIsShownAsItsOwnErrorWithTheReasonAsCause) {
    const std::pair<std::string, std::string> cases[] = {
        {"pkg:bundra/Acme/lib", "malformed `pkg:bundra` IRI `pkg:bundra/Acme/lib`"},
        {"pkg:bundra/acme", "malformed `pkg:bundra` IRI `pkg:bundra/acme`"},
        {"not an iri", "cannot canonicalize IRI `not an iri` for `_iri` bucket"},
    };
    for (const auto& [iri, message] : cases) {
        const IndexPathError path = path_error(iri);
        EXPECT_EQ(path.message(), message);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(path.source(), nullptr) << iri;
        EXPECT_FALSE(path.source()->message().empty());

        // Held by the protocol error, it prints exactly like itself.
        const E wrapped = E::MalformedIri{path};
        EXPECT_EQ(wrapped.message(), message);
        // Equal chains show that the wrapper adds no extra "caused by" step, which comparing
        // message() alone would miss.
        EXPECT_EQ(platform::format_error_chain(wrapped), platform::format_error_chain(path));
    }
    // Both kinds are told apart by the variant too, so callers need not inspect the text.
    EXPECT_TRUE(std::holds_alternative<IndexPathError::MalformedBundraPurl>(path_error("pkg:bundra/acme").variant()));
    EXPECT_TRUE(std::holds_alternative<IndexPathError::MalformedIri>(path_error("not an iri").variant()));
}

TEST(IndexErrors, InitialisingAnIndexReportsTheWriteFailureAsCause) {
    EXPECT_EQ(IndexInitError(IndexInitError::AlreadyExists{}).message(),
              "`bundra index init` cannot be run on an existing index");
    const platform::fs::FsIoError io(platform::fs::FsIoError::Kind::WriteFile, "/idx/index.json",
                                     platform::IoError::from_errno(EACCES));
    const IndexInitError write(IndexInitError::WriteFailure{io});
    EXPECT_EQ(write.message(), "failed to write index.json");
    // The cause's text is taken from io itself, so the check does not depend on how the system
    // words EACCES.
    EXPECT_EQ(platform::format_error_chain(write), "failed to write index.json  caused by: " + io.message() + "\n");
}

} // namespace
} // namespace bundra::index
