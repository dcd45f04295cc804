/*
 * Pins the wording of the environment's errors in two forms, the error's own message and the whole
 * chain with its causes. The tables give `expect_messages` a label, an error and the two expected
 * texts. Where both texts are equal, the error either has no inner error or already shows it
 * inline; where they differ, the chain adds a `caused by:` part.
 */
#include "core/env/env_lookup_error.hpp"
#include "core/env/env_metadata_parse_error.hpp"
#include "core/env/env_put_error.hpp"
#include "core/env/local_env_error.hpp"
#include "core/env/null_environment_error.hpp"
#include "core/model/install_error.hpp"
#include "platform/iri/iri_parser.hpp"
#include "platform/toml/document.hpp"
#include "tests/unit/core_model/error_fixtures.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace bundra::env {
namespace {

using model::testing::error_of;
using model::testing::expect_messages;
using model::testing::kNoEntryText;
using platform::fs::FsIoError;

TEST(EnvErrorTexts, LookupAndNullEnvironment) {
    // The lookup error passes this text on unchanged, with no prefix and no cause of its own.
    const auto read = FsIoError(FsIoError::Kind::ReadDir, "/e/lib", platform::IoError::from_errno(ENOENT));
    const std::string read_text = "failed to read directory\n  `/e/lib`:\n  " + kNoEntryText;
    expect_messages({
        {"not present", error_of<EnvLookupError>(EnvLookupError::ProjectNotFound{"pkg:bundra/acme/lib"}),
         "prioject pkg:bundra/acme/lib is not present in environment",
         "prioject pkg:bundra/acme/lib is not present in environment"},
        {"io", error_of<EnvLookupError>(EnvLookupError::Io{read}), read.message(), read.message()},
        {"null", platform::make_error<NullEnvironmentIsEmpty>(), "null environment contains no packages",
         "null environment contains no packages"},
    });
    // The table compares with `read.message()` itself, so the literal text has to be pinned
    // separately.
    EXPECT_EQ(read.message(), read_text);
}

// The reader's own report is only the cause.
TEST(EnvErrorTexts, MetadataParseErrors) {
    using E = EnvMetadataParseError;
    // A key without a value does not parse, which yields a genuine report from the TOML reader.
    const auto toml = platform::toml::Document::parse("version = \n").error();
    expect_messages({
        {"toml", error_of<E>(E::Toml{toml}), "failed to parse env metadata file",
         "failed to parse env metadata file  caused by: " + toml.message() + "\n"},
        {"version", error_of<E>(E::UnsupportedVersion{"0.1.0"}), "env metadata version `0.1.0` is not supported",
         "env metadata version `0.1.0` is not supported"},
        {"not normal", error_of<E>(E::NonNormalizedProjectPath{"lib/../x"}),
         "non-editable project has path `lib/../x` that contains references to parent or current directory",
         "non-editable project has path `lib/../x` that contains references to parent or current directory"},
        {"absolute", error_of<E>(E::AbsoluteProjectPath{"/lib/x"}),
         "non-editable project has path `/lib/x` that is absolute",
         "non-editable project has path `/lib/x` that is absolute"},
    });
    // The table takes the report's text from the same object, so an empty or foreign report would
    // pass there; its opening is checked here.
    EXPECT_TRUE(toml.message().starts_with("TOML parse error at line 1")) << toml.message();
}

// Putting a project into the environment: `Write` shows the environment error once, with that
// error's causes; the copy step's failures and the IRI failure carry none. An install failure
// still shows all of it inline.
TEST(EnvErrorTexts, PutErrorsShowTheEnvironmentErrorOnce) {
    // This error has a cause of its own, the path error, whose text also stands inline after `path
    // error: `. It therefore shows whether a wrapper passes causes on.
    const auto path_error = platform::make_error<LocalEnvError>(
        LocalEnvError::Path{model::ProjectPathError(model::ProjectPathError::AbsolutePath{"/x"})});
    const std::string path_text = "path error: path `/x` is absolute";
    // The counterpart without a cause: its chain is just its message.
    const auto lookup =
        platform::make_error<LocalEnvError>(LocalEnvError::LocalRead{EnvLookupError::ProjectNotFound{"urn:a"}});
    // The space keeps `a b` from being an IRI.
    const auto iri_error = platform::iri::Iri::parse("a b").error();
    // `path_error` is wrapped in three ways. `Write` adds no words and keeps the cause, so the
    // chain ends in `caused by:`. `ProjectRead` and `Installation` put their own prefix before the
    // text and end there, so message and chain are the same.
    expect_messages({
        {"write", error_of<EnvPutError>(EnvPutError::Write{path_error}), path_text,
         path_text + "  caused by: path `/x` is absolute\n"},
        {"write without cause", error_of<EnvPutError>(EnvPutError::Write{lookup}),
         "prioject urn:a is not present in environment", "prioject urn:a is not present in environment"},
        {"only .meta.json",
         error_of<EnvPutError>(EnvPutError::Callback{CopyProjectError::IncompleteSource{"missing `.project.json`"}}),
         "incomplete project: missing `.project.json`", "incomplete project: missing `.project.json`"},
        {"copy read", error_of<EnvPutError>(EnvPutError::Callback{CopyProjectError::ProjectRead{path_error}}),
         "project read error: " + path_text, "project read error: " + path_text},
        {"iri", error_of<EnvPutError>(EnvPutError::IriParse{"a b", iri_error}),
         "failed to parse `a b` as IRI: " + iri_error.message(),
         "failed to parse `a b` as IRI: " + iri_error.message()},
        {"install", error_of<model::InstallError>(model::InstallError::Installation{EnvPutError::Write{path_error}}),
         "project installation error: " + path_text, "project installation error: " + path_text},
    });
}

} // namespace
} // namespace bundra::env
