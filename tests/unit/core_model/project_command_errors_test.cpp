/*
 * Checks how errors of project commands read, both as a plain message and with their causes
 * appended. Some variants pass the inner error's message through, some put their own text in front
 * and leave the inner one to the chain, and one does both. The rows give name, error, message and
 * full chain to expect_messages, with shared inner errors taken from the fixtures.
 */
#include "core/model/env_create_error.hpp"
#include "core/model/project_field_parse_error.hpp"
#include "core/model/project_files_error.hpp"
#include "core/model/project_sources_error.hpp"
#include "error_fixtures.hpp"
#include "platform/iri/iri_parser.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/semver/version.hpp"
#include "platform/spdx/expression.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using namespace testing;

TEST(ProjectCommandErrors, FieldParseFailuresInlineTheParserMessage) {
    // Both inputs are invalid on purpose. The expected texts are built from the parsers' own
    // messages, so a change in parser wording does not break this test, while a change in the text
    // around it does.
    const auto semver = platform::semver::Version::parse("1.x").error();
    const auto spdx = platform::spdx::Expression::parse("MIT OR").error();
    const std::string version_text = "failed to parse `1.x` as a Semantic Version: " + semver.message();
    const std::string license_text = "failed to parse `MIT OR` as an SPDX license expression:\n" + spdx.message();
    // The two expected texts are equal because the parser error is part of the message and must
    // not show up again as a cause.
    expect_messages({
        {"field version", error_of<ProjectFieldParseError>(SemVerParse{"1.x", semver}), version_text, version_text},
        {"field license", error_of<ProjectFieldParseError>(SPDXLicenseParse{"MIT OR", spdx}), license_text,
         license_text},
    });
}

// The write message already ends with `inner`, and the chain then starts at that same error, so
// `inner` is printed twice before `root`. Dropping either one changes what users see.
TEST(ProjectCommandErrors, EnvCreateWriteShowsTheEnvironmentErrorTwice) {
    expect_messages({
        {"exists", error_of<EnvCreateError>(EnvCreateError::AlreadyExists{"/w/.bundra"}),
         "refusing to overwrite `/w/.bundra`", "refusing to overwrite `/w/.bundra`"},
        {"write", error_of<EnvCreateError>(EnvCreateError::Write{inner_with_cause()}), "environment write error: inner",
         "environment write error: inner  caused by: inner\n  caused by: root\n"},
    });
}

TEST(ProjectCommandErrors, SourcesAndFilesErrors) {
    // Project and Path add no text of their own. Validation names the faulty record and leaves the
    // details to two causes below it. InvalidProject shows `inner` as its own message, so its
    // chain goes on with `root` and does not repeat `inner`.
    expect_messages({
        {"sources project", error_of<ProjectSourcesError>(ProjectSourcesError::Project{name_mismatch()}),
         name_mismatch_text, name_mismatch_text},
        {"sources validation",
         error_of<ProjectSourcesError>(ProjectSourcesError::Validation{"meta", absolute_index_path()}),
         "project's `.meta.json` is invalid",
         "project's `.meta.json` is invalid  caused by: " + validation_text + "\n  caused by: " + validation_cause +
             "\n"},
        {"sources absolute",
         error_of<ProjectSourcesError>(ProjectSourcesError::Path{ProjectPathError::AbsolutePath{"/etc/x"}}),
         "path `/etc/x` is absolute", "path `/etc/x` is absolute"},
        {"sources unsafe",
         error_of<ProjectSourcesError>(
             ProjectSourcesError::Path{ProjectPathError::UnsafePath{"../x", UnsafePathReason::EscapesOriginal}}),
         "path `../x` is unsafe: path attempts to escape original path",
         "path `../x` is unsafe: path attempts to escape original path"},
        {"files missing", error_of<ProjectFilesError>(ProjectFilesError::MissingProject{}), "project is missing",
         "project is missing"},
        {"files info", error_of<ProjectFilesError>(ProjectFilesError::MissingInfo{}),
         "project has .meta.json but not .project.json", "project has .meta.json but not .project.json"},
        {"files meta", error_of<ProjectFilesError>(ProjectFilesError::MissingMeta{}),
         "project has .project.json but not .meta.json", "project has .project.json but not .meta.json"},
        {"files invalid", error_of<ProjectFilesError>(ProjectFilesError::InvalidProject{inner_with_cause()}), "inner",
         "inner  caused by: root\n"},
    });
}

TEST(ProjectCommandErrors, VariantBuiltWithoutItsErrorIsAProgrammingError) {
    // A null inner error is accepted on construction and is noticed only when the message is asked
    // for.
    const ProjectFilesError error(ProjectFilesError::InvalidProject{nullptr});
    // This is an exception and not an error result, since only a mistake in the calling code can
    // lead here.
    EXPECT_THROW((void)error.message(), platform::InternalError);
}

} // namespace
} // namespace bundra::model
