/*
 * Pins the exact text that two error types, one for locating files and one for opening recorded
 * sources, print for the alternatives they hold. Errors are built by hand and formatted at once
 * into strings, so no file, URL or repository is touched. Where an alternative only wraps another
 * error, the expected text is that error's own chain, which shows that the wrapper adds neither
 * words nor a link.
 */
#include "core/resolve/file_location_error.hpp"
#include "core/resolve/recorded_source_open_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using platform::format_error_chain;
using platform::fs::FsIoError;
using platform::url::ParseError;
using platform::url::ParseErrorKind;

const FsIoError kMissing(FsIoError::Kind::Canonicalize, "/w/lib", platform::IoError::from_errno(ENOENT));
// Written out in full rather than taken from `kMissing`, so the wording itself is pinned once.
// ENOENT is where the closing "os error 2" comes from.
const std::string kMissingText = "failed to canonicalize path\n  `/w/lib`:\n  No such file or directory (os error 2)";

struct TextCase {
    std::string chain; // the message and every cause, as the chain printer shows them
    std::string expected;
};

TEST(NeighbouringErrorTexts, FileLocationErrors) {
    using E = FileLocationError;
    const ParseError parse(ParseErrorKind::RelativeUrlWithoutBase);
    // The byte 0xFF cannot occur in UTF-8, so the message shows the replacement character, bytes
    // EF BF BD, in its place. The literals are split before `b` because a hex escape would
    // otherwise take that letter as another digit.
    const std::vector<TextCase> cases = {
        {format_error_chain(E(E::PathNotUtf8{"/w/a\xFF"
                                             "b"})),
         "failed to encode path `/w/a\xEF\xBF\xBD"
         "b` in UTF-8"},
        {format_error_chain(E(E::IriNotUrl{"file:x y", parse})),
         "IRI `file:x y` is not a valid URL: " + parse.message()},
        {format_error_chain(E(E::NoPathInUrl{})), "failed to extract path from file URL"},
        {format_error_chain(E(E::Io{kMissing})), format_error_chain(kMissing)},
    };
    for (const auto& [chain, expected] : cases)
        EXPECT_EQ(chain, expected);
    // The chain check above would also pass if the text sat in a cause; this one requires the
    // message itself to carry it.
    EXPECT_EQ(E(E::Io{kMissing}).message(), kMissingText);
}

TEST(NeighbouringErrorTexts, RecordedSourceOpeningErrors) {
    using E = RecordedSourceOpenError;
    const ParseError parse(ParseErrorKind::RelativeUrlWithoutBase);
    const project::KparDownloadError download(project::KparDownloadError::EmptyKpar{"https://h/a.kpar"});
    const project::GitProjectError git(project::GitProjectError::Clone{"https://h/r.git", "fatal: no"});
    // Remote and index archives wrap the same download error and print alike, so the text does not
    // tell which of them failed.
    const std::vector<TextCase> cases = {
        {format_error_chain(E(E::UnsupportedSource{"remote_src = \"x\""})), "unsupported source\nremote_src = \"x\""},
        {format_error_chain(E(E::LocalKpar{kMissing})), format_error_chain(kMissing)},
        {format_error_chain(E(E::RemoteKpar{download})), format_error_chain(download)},
        {format_error_chain(E(E::IndexKpar{download})), format_error_chain(download)},
        {format_error_chain(E(E::RemoteGit{git})), format_error_chain(git)},
        // The parser's reason stays out of the message and follows as the cause.
        {E(E::UrlParse{"not a url", parse}).message(), "failed to parse project url `not a url`"},
        {format_error_chain(E(E::UrlParse{"not a url", parse})),
         "failed to parse project url `not a url`  caused by: " + parse.message() + "\n"},
    };
    for (const auto& [chain, expected] : cases)
        EXPECT_EQ(chain, expected);
    EXPECT_EQ(E(E::LocalKpar{kMissing}).message(), kMissingText);
}

} // namespace
} // namespace bundra::resolve
