/*
 * Pins the full printed chain, meaning the message plus its causes, for project errors, in-memory
 * project errors and the wrappers around reads. Comparing chains and not just messages also
 * catches a cause that is lost or printed twice. Tables of `TextCase` hold the produced text
 * beside the expected one, and loops compare them. The remaining test checks how errors of the
 * model layer are converted into the variants of `ProjectError`.
 */
#include "core/model/project_info_json.hpp"
#include "core/project/canonicalization_error.hpp"
#include "core/project/memory_project_error.hpp"
#include "core/project/project_error.hpp"
#include "core/project/project_relative_path.hpp"
#include "core/project/require_project_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace bundra::project {
namespace {

using platform::format_error_chain;
using platform::fs::FsIoError;

// A fixed errno gives the same operating system text in each table that uses it: `No such file or
// directory (os error 2)`.
const platform::IoError kNoEntry = platform::IoError::from_errno(ENOENT);

// The tables fill the first member with the text the code produced and the second with the
// expected one.
struct TextCase {
    std::string name;
    std::string chain; // the message and every cause, as the chain printer shows them
};

// Chains without a cause are the bare message with no newline at the end. `ImpossibleRelativePath`
// and `TooLarge` have a cause, so their texts go on with `caused by: ` and end with a newline.
std::vector<TextCase> project_error_cases() {
    // An unclosed object gives a real parser error. The expected texts are built from its
    // `message()`, so a change in the parser's wording does not break these rows.
    const auto json_error = model::decode_project_info("{").error();
    using E = ProjectError;
    // Taking `const E&` lets the rows pass a bare alternative such as `E::MissingMeta{}`, which
    // converts to `ProjectError` on the call.
    const auto chain = [](const E& e) { return format_error_chain(e); };
    return {
        {chain(E::AlreadyExists{"`.project.json` already exists"}), "`.project.json` already exists"},
        {chain(E::MissingMeta{}), "project is missing metadata file `.meta.json`"},
        {chain(E::MissingInfoMeta{}), "project is missing `.project.json` and/or `.meta.json` files"},
        {chain(E::Deserialize{".meta.json", json_error}),
         "project deserialization error: failed to deserialize `.meta.json`: " + json_error.message()},
        {chain(E::Serialize{"failed to serialize and write project info to `x`", json_error}),
         "project serialization error: failed to serialize and write project info to `x`: " + json_error.message()},
        {chain(E::Path{model::ProjectPathError::AbsolutePath{"/etc/x"}}), "path `/etc/x` is absolute"},
        {chain(E::Path{model::ProjectPathError::UnsafePath{"../x", model::UnsafePathReason::EscapesOriginal}}),
         "path `../x` is unsafe: path attempts to escape original path"},
        {chain(E::Io{FsIoError(FsIoError::Kind::OpenFile, "/p/a.sysml", kNoEntry)}),
         "failed to open file\n  `/p/a.sysml`:\n  No such file or directory (os error 2)"},
        {chain(E::ImpossibleRelativePath{model::NoCommonPrefix("/a", "b")}),
         "cannot construct a relative path from the workspace/project\n"
         "        directory to one of its dependencies' directory:\n"
         "unable to relativize path `/a` with respect to `b`"
         "  caused by: unable to relativize path `/a` with respect to `b`\n"},
        {chain(E::PublisherMismatch{"acme", std::nullopt}),
         "project publisher `<none>` does not match expected `acme`"},
        {chain(E::NameMismatch{"lib", "app"}), "project name `app` does not match expected `lib`"},
        // The refusal is a link of its own, so the Python functions can tell it from other failures.
        {chain(E::TooLarge{"/p/.project.json", model::ProjectFileTooLarge(".project.json", 16)}),
         "failed to write `/p/.project.json`  caused by: `.project.json` would be larger than the limit of 16 bytes, "
         "so it could not be read back\n"},
    };
}

TEST(StorageErrorTexts, ProjectErrorVariants) {
    const auto cases = project_error_cases();
    // The table has 12 rows for 11 alternatives. A new alternative makes this fail until a row is
    // added for it, and a second row for an existing alternative means raising the added number
    // too.
    EXPECT_EQ(cases.size(), std::variant_size_v<ProjectError::Variant> + 1); // Path has two forms
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

// The model's `UnsafePath` has no alternative of the same name here and must arrive as `Path`,
// while `NameMismatch` keeps its name.
TEST(StorageErrorTexts, ProjectFilesErrorsTakeOverTheModelsVariants) {
    const ProjectError unsafe(
        model::ProjectError(model::ProjectError::UnsafePath{"..", "path attempts to escape original path"}));
    EXPECT_TRUE(std::holds_alternative<ProjectError::Path>(unsafe.variant()));
    const ProjectError name(model::ProjectError(model::ProjectError::NameMismatch{"a", "b"}));
    EXPECT_TRUE(std::holds_alternative<ProjectError::NameMismatch>(name.variant()));
}

TEST(StorageErrorTexts, MemoryProjectErrorVariants) {
    using E = MemoryProjectError;
    // `IoRead` puts the operating system text into its own message, so no `caused by: ` part
    // follows.
    const std::vector<TextCase> cases = {
        {format_error_chain(E(E::AlreadyExists{"x exists"})), "x exists"},
        {format_error_chain(E(E::FileNotFound{"./a.sysml"})), "project read error: file `./a.sysml` not found"},
        {format_error_chain(E(E::IoRead{kNoEntry})),
         "failed to read from reader: No such file or directory (os error 2)"},
        {format_error_chain(E(E::MissingInfoMeta{})), "project is missing `.project.json` and/or `.meta.json` files"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(StorageErrorTexts, ReadErrorsShowTheWrappedErrorOnce) {
    using Canonical = CanonicalizationError<ProjectError>;
    using Read = std::expected<model::ProjectFiles, ProjectError>;
    // This error is chosen because it has a cause. A wrapper that added itself as a link, or
    // dropped the cause, would give a chain different from the error's own.
    const ProjectError relative(ProjectError::ImpossibleRelativePath{model::NoCommonPrefix("/a", "b")});
    // The parameter is the whole `expected`, so the rows can pass either project files or an
    // `unexpected` error. `error()` requires a failure, which holds because no row passes both
    // files.
    const auto files_error = [](Read read) {
        return format_error_chain(require_project_files(std::move(read)).error());
    };
    const auto info = *model::decode_project_info(R"({"name":"a","version":"1"})");
    // The first three rows cover the ways files can be absent: both, the info alone, or the
    // metadata alone. The next two expect the wrapped error's chain unchanged, once through
    // `require_project_files` and once through `CanonicalizationError`.
    const std::vector<TextCase> cases = {
        {files_error(model::ProjectFiles()), "project is missing"},
        {files_error(model::ProjectFiles(std::nullopt, model::InterchangeProjectMetadataRaw())),
         "project has .meta.json but not .project.json"},
        {files_error(model::ProjectFiles(info, std::nullopt)), "project has .project.json but not .meta.json"},
        {files_error(std::unexpected(relative)), format_error_chain(relative)},
        {format_error_chain(Canonical(Canonical::ProjectRead{relative})), format_error_chain(relative)},
        {format_error_chain(Canonical(Canonical::FileRead{"src/a.sysml", kNoEntry})),
         "failed to read from file\n  `src/a.sysml`:\n  No such file or directory (os error 2)"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

} // namespace
} // namespace bundra::project
