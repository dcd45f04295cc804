/*
 * These tests pin the user-visible wording of the errors that the exclude, add, remove and init
 * operations return. Each row handed to `expect_messages` holds a label, an error built by hand
 * and two expected texts. The two texts differ only in the validation rows, where the second goes
 * on with a `caused by:` line. No project is opened here; shared fixtures supply the nested model
 * errors.
 */
#include "core/operations/usage/add_error.hpp"
#include "core/operations/usage/exclude_error.hpp"
#include "core/operations/init/init_error.hpp"
#include "core/operations/usage/remove_error.hpp"
#include "platform/semver/version.hpp"
#include "platform/spdx/expression.hpp"
#include "tests/unit/core_model/error_fixtures.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace model::testing;
using model::InterchangeProjectValidationError;
using model::ProjectError;

// Wrapped project and I/O errors show the inner text with nothing added, so both expected texts
// are the same. The order of the fields matters in `DuplicateIdentifier`: with `path` and
// `resource`, the message says the identifier is already declared as a path usage and is being
// added as a resource usage. `ExpUsageNotFound` joins `acme` and `lib` to `acme/lib`, which gives
// the same sentence form as `UsageNotFound`. `AddError::MissingInfo` carries a detail text after
// its prefix, whereas `RemoveError::MissingInfo` has a fixed message.
TEST(ProjectCommandErrors, ExcludeAddRemoveMessagesAndCauses) {
    expect_messages({
        {"exclude project", error_of<ExcludeError>(ExcludeError::Project{name_mismatch()}), name_mismatch_text,
         name_mismatch_text},
        {"exclude io", error_of<ExcludeError>(ExcludeError::Io{read_file_error("/p/.meta.json")}), meta_read_text,
         meta_read_text},
        {"exclude not found", error_of<ExcludeError>(ExcludeError::SourceNotFound{"a/b.sysml"}),
         "could not find file `a/b.sysml` in project metadata", "could not find file `a/b.sysml` in project metadata"},
        {"exclude meta", error_of<ExcludeError>(ExcludeError::MissingMeta{}),
         "project is missing metadata file `.meta.json`", "project is missing metadata file `.meta.json`"},
        {"add project", error_of<AddError>(AddError::Project{name_mismatch()}), name_mismatch_text, name_mismatch_text},
        {"add validation", error_of<AddError>(AddError::Validation{absolute_index_path()}), validation_text,
         validation_text + "  caused by: " + validation_cause + "\n"},
        {"add missing info",
         error_of<AddError>(AddError::MissingInfo{"project is missing the interchange project information"}),
         "missing project information: project is missing the interchange project information",
         "missing project information: project is missing the interchange project information"},
        {"add duplicate", error_of<AddError>(AddError::DuplicateIdentifier{"pkg:bundra/a/b", "path", "resource"}),
         "`pkg:bundra/a/b` is already declared as a path usage;\nremove it before adding it as a resource usage",
         "`pkg:bundra/a/b` is already declared as a path usage;\nremove it before adding it as a resource usage"},
        {"remove project", error_of<RemoveError>(RemoveError::Project{name_mismatch()}), name_mismatch_text,
         name_mismatch_text},
        {"remove validation", error_of<RemoveError>(RemoveError::Validation{absolute_index_path()}), validation_text,
         validation_text + "  caused by: " + validation_cause + "\n"},
        {"remove not found", error_of<RemoveError>(RemoveError::UsageNotFound{"urn:x"}),
         "could not find usage for `urn:x`", "could not find usage for `urn:x`"},
        {"remove exp not found", error_of<RemoveError>(RemoveError::ExpUsageNotFound{"acme", "lib"}),
         "could not find usage for `acme/lib`", "could not find usage for `acme/lib`"},
        {"remove typed", error_of<RemoveError>(RemoveError::UsageIsTyped{"acme/lib", "kpar"}),
         "`acme/lib` is declared as a kpar usage, not as a resource usage;\n"
         "remove it with `bundra experimental remove <publisher> <name>`",
         "`acme/lib` is declared as a kpar usage, not as a resource usage;\n"
         "remove it with `bundra experimental remove <publisher> <name>`"},
        {"remove missing info", error_of<RemoveError>(RemoveError::MissingInfo{}),
         "project is missing project information", "project is missing project information"},
    });
}

TEST(ProjectCommandErrors, InitFieldFailuresInlineTheParserMessage) {
    // Both inputs must be ones the parsers refuse, since `.error()` may only be taken from a
    // failed result: `1.x` has no numeric minor version, and `MIT OR` lacks its right operand.
    const auto semver = platform::semver::Version::parse("1.x").error();
    const auto spdx = platform::spdx::Expression::parse("MIT OR").error();
    // The parser's own message is appended from the real error, so a change of its wording does
    // not break this test. The version text continues on the same line, the license text on a new
    // one.
    const std::string version_text = "failed to parse `1.x` as a Semantic Version: " + semver.message();
    const std::string license_text = "failed to parse `MIT OR` as an SPDX license expression:\n" + spdx.message();
    // The same text is expected twice because the parser message is already part of the error's
    // message and must not appear again as a cause.
    expect_messages({
        {"init version", error_of<InitError>(model::SemVerParse{"1.x", semver}), version_text, version_text},
        {"init license", error_of<InitError>(model::SPDXLicenseParse{"MIT OR", spdx}), license_text, license_text},
        {"init project", error_of<InitError>(InitError::Project{name_mismatch()}), name_mismatch_text,
         name_mismatch_text},
    });
}

} // namespace
} // namespace bundra::operations
