/*
 * Pins the exact wording of path errors whose whole text is in the message, with no separate chain
 * of causes. A single table goes to expect_messages, and small lambdas build the rows so that each
 * text is written once.
 */
#include "core/model/no_common_prefix.hpp"
#include "core/model/project_path_error.hpp"
#include "core/model/project_relative_path_error.hpp"
#include "error_fixtures.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using namespace testing;

TEST(PathErrors, MessagesWithoutCauses) {
    // Canonicalize prints this error's text inside its own message, on the last line, instead of
    // leaving it to the cause chain.
    const auto os_error = platform::IoError::with_message(platform::ErrorKind::NotFound, "No such file");
    const auto unsafe = [](UnsafePathReason reason) {
        return error_of<ProjectPathError>(ProjectPathError::UnsafePath{"a/../../b", reason});
    };
    // The text fills both the plain message and the form with causes, which are equal here. It is
    // copied, since moving it into the first would leave nothing for the second.
    const auto row = [](std::string name, platform::ErrorPtr error, std::string text) {
        return MessageCase{std::move(name), std::move(error), text, text};
    };
    // The two ProjectRelativePathError messages break lines and indent by two spaces; that layout
    // is part of the expected text.
    expect_messages({
        row("absolute", error_of<ProjectPathError>(ProjectPathError::AbsolutePath{"/x"}), "path `/x` is absolute"),
        row("filename", unsafe(UnsafePathReason::InvalidFilename),
            "path `a/../../b` is unsafe: path contains invalid filename"),
        row("escape", unsafe(UnsafePathReason::EscapesOriginal),
            "path `a/../../b` is unsafe: path attempts to escape original path"),
        row("prefix", unsafe(UnsafePathReason::UnexpectedPrefix),
            "path `a/../../b` is unsafe: path contains unexpected prefix"),
        row("root", unsafe(UnsafePathReason::UnexpectedRoot),
            "path `a/../../b` is unsafe: path contains unexpected root"),
        row("relativize", platform::make_error<NoCommonPrefix>("/a/b", "/c"),
            "unable to relativize path `/a/b` with respect to `/c`"),
        row("canonicalize",
            error_of<ProjectRelativePathError>(ProjectRelativePathError::Canonicalize{"src/x.sysml", os_error}),
            "failed to canonicalize\n  `src/x.sysml`:\n  No such file"),
        row("outside", error_of<ProjectRelativePathError>(ProjectRelativePathError::PathOutsideProject{"../x.sysml"}),
            "path `../x.sysml`\n  is outside the project directory"),
    });
}

} // namespace
} // namespace bundra::model
