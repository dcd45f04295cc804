/*
 * Pins the exact wording of the zip archive and local archive errors. Each table pairs an error
 * with its expected text, and a loop compares them. Apart from the wording, the tests watch where
 * a cause appears: it may be folded into the message, or also be reachable as a separate source
 * that the chain printer shows again.
 */
#include "core/project/local_kpar_error.hpp"
#include "core/project/zip_archive_error.hpp"

#include "platform/error/error.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using platform::zip::ZipError;
using project_test::RelativizeFailure;

// Most variants add the text of the wrapped `ZipError` to their message, so `gone` becomes `i/o
// error: gone`. `NamedFileMeta` shows the file's name in its place.
TEST(StorageErrorMessages, ZipArchiveError) {
    const ZipError io(ZipError::Kind::Io, "gone");
    const std::vector<std::pair<ZipArchiveError, std::string>> cases = {
        {ZipArchiveError::ReadArchive{"a.kpar", ZipError(ZipError::Kind::InvalidArchive, "bad")},
         "failed to parse zip archive `a.kpar`: invalid Zip archive: bad"},
        {ZipArchiveError::FileMeta{ZipError(ZipError::Kind::InvalidPassword)},
         "failed to retrieve file from zip archive: provided password is incorrect"},
        {ZipArchiveError::NamedFileMeta{"pkg/a.sysml", ZipError(ZipError::Kind::FileNotFound)},
         "failed to retrieve file from zip archive: pkg/a.sysml"},
        {ZipArchiveError::InvalidPath{"x"},
         "zip archive path handling error: file `x` in a zip archive is not contained in a directory"},
        {ZipArchiveError::Write{"src/a.sysml", io},
         "failed to write file `src/a.sysml` to zip archive: i/o error: gone"},
        {ZipArchiveError::Finish{"out.kpar", io},
         "failed to finish creating zip archive at `out.kpar`: i/o error: gone"},
    };
    // `EXPECT_EQ` lets the loop go on after a mismatch, so one run reports all the wrong texts.
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.message(), text);
}

TEST(StorageErrorMessages, LocalKparError) {
    using E = LocalKparError;
    // The `Io` row compares with this error's own message, so it proves that the text is passed on
    // unaltered without fixing its wording.
    const platform::fs::FsIoError io(platform::fs::FsIoError::Kind::OpenFile, "a.kpar",
                                     platform::IoError::from_errno(ENOENT));
    const std::vector<std::pair<E, std::string>> cases = {
        {E::Zip{ZipArchiveError::InvalidPath{"x"}},
         "zip archive path handling error: file `x` in a zip archive is not contained in a directory"},
        {E::NotFound{".project.json"}, "path `.project.json` not found"},
        {E::Deserialize{".meta.json", platform::json::Error::syntax("expected value", {1, 1})},
         "project deserialization error: failed to deserialize `.meta.json`: expected value at line 1 column 1"},
        {E::Io{io}, io.message()},
        {E::DigestMismatch{"a.kpar", "ee", "aa"}, "kpar at `a.kpar` has sha256 `aa` but the expected digest was `ee`"},
        {E::SizeMismatch{"a.kpar", 10, 7}, "kpar at `a.kpar` has size 7 bytes but the expected size was 10 bytes"},
        {E::EmptyKpar{"a.kpar"}, "kpar at `a.kpar` is an empty file"},
        {E::PublisherMismatch{std::nullopt, "acme"}, "project publisher `acme` does not match expected `<none>`"},
        {E::PublisherMismatch{"acme", std::nullopt}, "project publisher `<none>` does not match expected `acme`"},
        {E::NameMismatch{"want", "have"}, "project name `have` does not match expected `want`"},
        {E::MissingInfo{}, "project is missing project information file `.project.json`"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.message(), text);
        // These errors already carry the full reason in their message, so a source would make the
        // chain printer show it twice.
        EXPECT_EQ(error.source(), nullptr) << text;
    }

    // Unlike the variants in the table, this one does have a source, so it is checked apart from
    // them.
    const E relative = E::ImpossibleRelativePath{std::make_shared<RelativizeFailure>()};
    const std::string reason = "unable to relativize path `/a/x.kpar` with respect to `b`";
    EXPECT_EQ(relative.message(), "cannot construct a relative path from the workspace/project\n        directory to "
                                  "one of its dependencies' directory:\n" +
                                      reason);
    // The reason is expected twice: once as the end of the message and once as the cause. The
    // printer ends a cause with a newline.
    EXPECT_EQ(platform::format_error_chain(relative), relative.message() + "  caused by: " + reason + "\n");
}

} // namespace
} // namespace bundra::project
