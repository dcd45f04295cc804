#include "core/model/add_error.hpp"
#include "core/model/env_create_error.hpp"
#include "core/model/exclude_error.hpp"
#include "core/model/init_error.hpp"
#include "core/model/project_files_error.hpp"
#include "core/model/project_sources_error.hpp"
#include "core/model/remove_error.hpp"
#include "error_fixtures.hpp"
#include "platform/iri/iri_parser.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/semver/version.hpp"
#include "platform/spdx/expression.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using namespace testing;

const std::string meta_read_text = "failed to read file\n  `/p/.meta.json`:\n  E";

InterchangeProjectValidationError absolute_index_path() {
    return InterchangeProjectValidationError::InvalidPathInIndex{
        RelativePathError(RelativePathError::Kind::Absolute, "/a.sysml")};
}
const std::string validation_text = "exported symbol index (`index` field in `.meta.json`) references an invalid path";
ProjectError name_mismatch() { return ProjectError::NameMismatch{"lib", "other"}; }
const std::string name_mismatch_text = "project name `other` does not match expected `lib`";

const std::string validation_cause = "path `/a.sysml` is absolute";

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

TEST(ProjectCommandErrors, FieldParseFailuresInlineTheParserMessage) {
    const auto semver = platform::semver::Version::parse("1.x").error();
    const auto spdx = platform::spdx::Expression::parse("MIT OR").error();
    const std::string version_text = "failed to parse `1.x` as a Semantic Version: " + semver.message();
    const std::string license_text = "failed to parse `MIT OR` as an SPDX license expression:\n" + spdx.message();
    expect_messages({
        {"init version", error_of<InitError>(SemVerParse{"1.x", semver}), version_text, version_text},
        {"init license", error_of<InitError>(SPDXLicenseParse{"MIT OR", spdx}), license_text, license_text},
        {"init project", error_of<InitError>(InitError::Project{name_mismatch()}), name_mismatch_text,
         name_mismatch_text},
        {"field version", error_of<ProjectFieldParseError>(SemVerParse{"1.x", semver}), version_text, version_text},
        {"field license", error_of<ProjectFieldParseError>(SPDXLicenseParse{"MIT OR", spdx}), license_text,
         license_text},
    });
}

TEST(ProjectCommandErrors, EnvCreateWriteShowsTheEnvironmentErrorTwice) {
    expect_messages({
        {"exists", error_of<EnvCreateError>(EnvCreateError::AlreadyExists{"/w/.bundra"}),
         "refusing to overwrite `/w/.bundra`", "refusing to overwrite `/w/.bundra`"},
        {"write", error_of<EnvCreateError>(EnvCreateError::Write{inner_with_cause()}), "environment write error: inner",
         "environment write error: inner  caused by: inner\n  caused by: root\n"},
    });
}

TEST(ProjectCommandErrors, SourcesAndFilesErrors) {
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
    const ProjectFilesError error(ProjectFilesError::InvalidProject{nullptr});
    EXPECT_THROW((void)error.message(), platform::InternalError);
}

} // namespace
} // namespace bundra::model
