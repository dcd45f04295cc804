/*
 * Pins the wording of `LocalEnvError`, both its own message and the whole chain of causes that
 * `format_error_chain` prints. A hand-built table pairs errors with their expected texts, and the
 * shared checks from the error fixtures run over it. A second test converts project errors one by
 * one and compares each with its result. A third makes a tree move fail on disk and reads the
 * report, while the others work on error values put together in memory.
 */
#include "core/env/local_env_error.hpp"
#include "core/model/project_info_json.hpp"
#include "core/project/copy_project_tree.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "tests/unit/core_model/error_fixtures.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace bundra::env {
namespace {

using model::testing::error_of;
using model::testing::expect_every_variant;
using model::testing::expect_messages;
using model::testing::kNoEntryText;
using model::testing::MessageCase;
using platform::format_error_chain;
using platform::fs::FsIoError;

// One operating system error shared by the file-system errors built here, so that their texts all
// end in `kNoEntryText`.
const platform::IoError kNoEntry = platform::IoError::from_errno(ENOENT);

// Builds the error of a failed move as a value; neither path has to exist.
FsIoError move_error(std::string from, std::string to) {
    return {FsIoError::Kind::Move, std::move(from), std::move(to), kNoEntry};
}

// The text expected for `move_error` with the same arguments. Each path stands in backticks on an
// indented line of its own, so "/tmp/a" and "/e/lib/a" give "failed to move", then "`/tmp/a` to",
// then "`/e/lib/a`:", then the system's text.
std::string move_text(const std::string& from, const std::string& to) {
    return "failed to move\n  `" + from + "` to\n  `" + to + "`:\n  " + kNoEntryText;
}

// Shared by two cases, the error held directly and the same error wrapped in a failed entry read,
// because the wrapping must add no words.
const std::string kRelative = "cannot construct a relative path from the workspace/project\n"
                              "        directory to one of its dependencies' directory:\n"
                              "unable to relativize path `/w/a` with respect to `/e`";
// The last line of `kRelative` comes again as the cause, so the full chain holds that sentence
// twice.
const std::string kRelativeCause = "  caused by: unable to relativize path `/w/a` with respect to `/e`\n";

// Each entry gives a name for the trace, the error, its own message, and the message with its
// causes appended. The last two differ only for errors that have a cause.
std::vector<MessageCase> local_env_cases() {
    using E = LocalEnvError;
    // An object that is never closed, so decoding is sure to fail. The expected texts take the
    // wording from this error and do not depend on how the JSON reader phrases it.
    const auto json_error = model::decode_project_info("{").error();
    const auto absolute = model::ProjectPathError(model::ProjectPathError::AbsolutePath{"/etc/x"});
    const auto unsafe =
        model::ProjectPathError(model::ProjectPathError::UnsafePath{"../x", model::UnsafePathReason::EscapesOriginal});
    // Only the failed move is set. With no error from moving things back, the message must start
    // with "recovered from failure".
    const auto recovered = project::CopyProjectTreeFailure{move_error("/tmp/a", "/e/lib/a")};
    // Here moving back failed too: the first error is the original move, the second the attempt to
    // restore `/e/lib/a`, and the path is where the items not restored remain.
    const auto catastrophic = project::CopyProjectTreeFailure{move_error("/tmp/a", "/e/lib/a"),
                                                              move_error("/tmp/w/trg_0", "/e/lib/a"), "/tmp/w"};
    // The same double failure without a kept directory, so the chain must end after the restore
    // error and name no place.
    const auto unrecorded = project::CopyProjectTreeFailure{move_error("/tmp/a", "/e/lib/a"),
                                                            move_error("/tmp/w/trg_0", "/e/lib/a"), std::nullopt};
    // The tree reached the work area whole, but its source could not be removed whole.
    const auto stranded = project::CopyProjectTreeFailure{FsIoError(FsIoError::Kind::RmDir, "/tmp/a", kNoEntry),
                                                          std::nullopt, "/tmp/w", "/tmp/w/src_0"};
    // The message itself quotes only the first failure; the failed restore shows up as a cause
    // below it.
    const std::string catastrophic_text =
        "failed and may have left the directory in inconsistent state:\n" + move_text("/tmp/a", "/e/lib/a");
    // The move text has line breaks of its own, so this one cause runs over several lines and only
    // its first carries "caused by".
    const std::string restore_cause = "  caused by: " + move_text("/tmp/w/trg_0", "/e/lib/a") + "\n";
    // Used both as a plain I/O error and inside a failed lookup; the two cases expect the same
    // text, with no prefix from either wrapper.
    const auto write_file = FsIoError(FsIoError::Kind::WriteFile, "/e/env.toml", kNoEntry);
    const std::string write_text = "failed to write file\n  `/e/env.toml`:\n  " + kNoEntryText;
    const project::ProjectError relative(
        project::ProjectError::ImpossibleRelativePath{model::NoCommonPrefix("/w/a", "/e")});
    // For errors without a cause, whose chain is just the message with no newline at the end.
    // `text` fills two fields, so it is copied rather than moved.
    const auto same = [](std::string name, platform::ErrorPtr error, std::string text) {
        return MessageCase{std::move(name), std::move(error), text, text};
    };

    // A message does not end in a newline, so the first "  caused by: " follows it on the same
    // line. Every cause ends with a newline, which puts the next one on a fresh line.
    return {
        same("deserialize", error_of<E>(E::Deserialize{"/e/lib/a/.meta.json", json_error}),
             "project deserialization error: failed to deserialize `/e/lib/a/.meta.json`: " + json_error.message()),
        same("serialize",
             error_of<E>(E::Serialize{"failed to serialize and write project info to `/e/lib/a`", json_error}),
             "project serialization error: failed to serialize and write project info to `/e/lib/a`: " +
                 json_error.message()),
        // The path error is in the message and is the cause as well.
        {"absolute path", error_of<E>(E::Path{absolute}), "path error: path `/etc/x` is absolute",
         "path error: path `/etc/x` is absolute  caused by: path `/etc/x` is absolute\n"},
        {"unsafe path", error_of<E>(E::Path{unsafe}),
         "path error: path `../x` is unsafe: path attempts to escape original path",
         "path error: path `../x` is unsafe: path attempts to escape original path"
         "  caused by: path `../x` is unsafe: path attempts to escape original path\n"},
        same("already exists", error_of<E>(E::AlreadyExists{"`.project.json` already exists"}),
             "already exists: `.project.json` already exists"),
        same("io", error_of<E>(E::Io{write_file}), write_text),
        same("move undone", error_of<E>(E::TryMove(recovered)),
             "recovered from failure: " + move_text("/tmp/a", "/e/lib/a")),
        {"move not undone", error_of<E>(E::TryMove(catastrophic)), catastrophic_text,
         catastrophic_text + restore_cause + "  caused by: the items not moved back were kept in `/tmp/w`\n"},
        {"move not undone, nothing kept", error_of<E>(E::TryMove(unrecorded)), catastrophic_text,
         catastrophic_text + restore_cause},
        {"source not removed after a complete copy", error_of<E>(E::TryMove(stranded)),
         "failed and may have left the directory in inconsistent state:\nfailed to remove directory\n  `/tmp/a`:\n  " +
             kNoEntryText,
         "failed and may have left the directory in inconsistent state:\nfailed to remove directory\n  `/tmp/a`:\n  " +
             kNoEntryText + "  caused by: the only complete copy of a moved tree is `/tmp/w/src_0`\n"},
        // The IRI goes without backticks, and the typo stays: scripts match on it.
        same("not present", error_of<E>(E::LocalRead{EnvLookupError::ProjectNotFound{"urn:kerml:lib"}}),
             "prioject urn:kerml:lib is not present in environment"),
        same("lookup io", error_of<E>(E::LocalRead{EnvLookupError::Io{write_file}}), write_text),
        same("no project info", error_of<E>(E::AddProject{EnvAddProjectError::MissingInfo{"/e/lib/a"}}),
             "missing project info at `/e/lib/a`"),
        {"entry read", error_of<E>(E::AddProject{EnvAddProjectError::ProjectRead{relative}}), kRelative,
         kRelative + kRelativeCause},
        {"relative path", error_of<E>(E::ImpossibleRelativePath{model::NoCommonPrefix("/w/a", "/e")}), kRelative,
         kRelative + kRelativeCause},
        same("missing meta", error_of<E>(E::MissingMeta{}), "project is missing metadata file `.meta.json`"),
        same("missing info meta", error_of<E>(E::MissingInfoMeta{}),
             "project is missing `.project.json` and/or `.meta.json` files"),
        // The value found comes first; an absent one prints as "<none>".
        same("publisher", error_of<E>(E::PublisherMismatch{"acme", std::nullopt}),
             "project publisher `<none>` does not match expected `acme`"),
        same("name", error_of<E>(E::NameMismatch{"lib", "app"}), "project name `app` does not match expected `lib`"),
        same("not found", error_of<E>(E::ProjectNotFound{"urn:a"}), "project `urn:a` not found in env"),
        {"too large", error_of<E>(E::TooLarge{"/e/lib/a/.meta.json", model::ProjectFileTooLarge(".meta.json", 9)}),
         "failed to write `/e/lib/a/.meta.json`",
         "failed to write `/e/lib/a/.meta.json`  caused by: `.meta.json` would be larger than the limit of 9 bytes, so "
         "it could not be read back\n"},
    };
}

// Both checks read the same table, so an entry added for a variant serves its wording and the
// coverage of `LocalEnvError` at once.
TEST(LocalEnvErrorText, EveryVariantItsMessageAndCauses) {
    const auto cases = local_env_cases();
    expect_messages(cases);
    expect_every_variant<LocalEnvError>(cases);
}

// Reading one of the environment's own directories passes the project error on in the variant of
// the same name and with the same values; only `AlreadyExists` and `Path` word it differently.
TEST(LocalEnvErrorText, ProjectErrorsKeepTheirVariant) {
    using P = project::ProjectError;
    // An array that is never closed. Its wording does not matter below, since both sides of the
    // comparison carry this same error.
    const auto json_error = model::decode_project_info("[").error();
    const std::vector<P> errors = {
        P::AlreadyExists{"x exists"},
        P::MissingMeta{},
        P::MissingInfoMeta{},
        P::Deserialize{".project.json", json_error},
        P::Serialize{"failed to serialize and write project metadata to `/e/lib/a`", json_error},
        P::Path{model::ProjectPathError::AbsolutePath{"/x"}},
        P::Io{FsIoError(FsIoError::Kind::OpenFile, "/e/lib/a/.project.json", kNoEntry)},
        P::ImpossibleRelativePath{model::NoCommonPrefix("/w/a", "/e")},
        P::PublisherMismatch{std::nullopt, "acme"},
        P::NameMismatch{"a", "b"},
        P::TooLarge{"/e/lib/a/.project.json", model::ProjectFileTooLarge(".project.json", 9)},
    };
    // A new alternative in `ProjectError` stops the test here until the list has an entry for it.
    // This compares counts only, so every entry has to be a different alternative.
    ASSERT_EQ(errors.size(), std::variant_size_v<P::Variant>);
    for (const auto& error : errors) {
        // This form of initialization compiles only while the conversion from `ProjectError` is
        // implicit.
        const LocalEnvError converted = error;
        SCOPED_TRACE(error.message());
        // `V` is the type the project error holds, and the converted error must hold that very
        // type, not merely one of the same name. `std::holds_alternative` also refuses to compile
        // unless `V` occurs exactly once in the variant, so every project alternative has to be
        // one of `LocalEnvError` too.
        std::visit([&]<class V>(const V&) { EXPECT_TRUE(std::holds_alternative<V>(converted.variant())); },
                   error.variant());
        // The environment error puts its own prefix before the text, so "x exists" becomes
        // "already exists: x exists"; a comparison with the project error's chain would fail.
        if (std::holds_alternative<P::AlreadyExists>(error.variant())) {
            EXPECT_EQ(format_error_chain(converted), "already exists: x exists");
        } else if (std::holds_alternative<P::Path>(error.variant())) {
            EXPECT_EQ(format_error_chain(converted),
                      "path error: path `/x` is absolute  caused by: path `/x` is absolute\n");
        } else {
            // For the other nine alternatives the whole chain is compared, so a cause lost or
            // added in the conversion shows as well as a changed message.
            EXPECT_EQ(format_error_chain(converted), format_error_chain(error));
        }
    }
}

// A real failed move: the source is gone, nothing was moved, so the report says it recovered.
TEST(LocalEnvErrorText, AnUndoneTreeMoveReportsTheFailedMove) {
    // Has to live until the end of the test, because both paths lie below it. Nothing creates
    // `copy` in it, which is what makes the move fail.
    const auto dir = platform::fs::TempDir::create().value();
    const std::string source = platform::fs::join(dir.path(), "copy");
    const auto moved = project::copy_project_tree({{source, platform::fs::join(dir.path(), "lib/a")}});
    ASSERT_FALSE(moved);
    const LocalEnvError error = LocalEnvError::TryMove(moved.error());
    const std::string chain = format_error_chain(error);
    // Only the text up to the opening backtick of the target is checked here and the system's
    // reason below, so the path reported as the target is left open.
    EXPECT_TRUE(chain.starts_with("recovered from failure: failed to move\n  `" + source + "` to\n  `")) << chain;
    EXPECT_TRUE(chain.ends_with("`:\n  " + kNoEntryText)) << chain;
}

} // namespace
} // namespace bundra::env
