/*
 * Checks the texts of install, copy, lock and solver errors, both as a single message and as a
 * printed chain. Most rows wrap inner_with_cause(), an "inner" error caused by "root", because its
 * two words show how the wrapper treats what it holds. An inlined error leaves "inner" in the
 * message and drops "root"; a forwarded one reads as "inner" with "root" as its cause; a caused
 * one keeps its own text and lists both below it.
 */
#include "core/model/install_error.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/model/solver_resolution_error.hpp"
#include "error_fixtures.hpp"
#include "platform/iri/iri_parser.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using namespace testing;

// The text that read_file_error gives for this path; the final `E` is the message of the I/O error
// inside it.
const std::string source_read_text = "failed to read file\n  `/e/lib/a.sysml`:\n  E";

// Every held error of an install failure is inline: its causes are not printed.
TEST(InstallErrors, MessagesWithoutCauses) {
    // Used for the deepest row: the file error sits in a copy error, then in an environment error,
    // then in the install error, yet only one prefix, "project installation error: ", is added on
    // the way.
    const auto copy_io = ProjectCopyError(ProjectCopyError::Io{read_file_error("/e/lib/a.sysml")});
    // A real parser error, since a space is not allowed in an IRI. Its message is reused in the
    // expected text, so the parser may reword it without breaking this test.
    const auto iri_error = platform::iri::Iri::parse("a b").error();
    const std::vector<std::pair<InstallError, std::string>> cases = {
        {InstallError::AlreadyInstalled{"urn:a"}, "project with IRI `urn:a` is already installed"},
        {InstallError::AlreadyInstalledVersion{"urn:a", "1.0.0"},
         "project with IRI `urn:a` already has version `1.0.0` installed"},
        {InstallError::AlreadyInstalledUnknownVersion{"urn:a"},
         "unknown version of project with IRI `urn:a` is already installed"},
        {InstallError::EnvRead{inner_with_cause()}, "environment read error: inner"},
        {InstallError::ProjectRead{inner_with_cause()}, "project read error: inner"},
        {InstallError::MissingSpec{}, "missing spec error"},
        {InstallError::Installation{EnvPutProjectError::Write{inner_with_cause()}},
         "project installation error: inner"},
        {InstallError::Installation{EnvPutProjectError::Callback{copy_io}},
         "project installation error: " + source_read_text},
        {InstallError::Installation{EnvPutProjectError::IriParse{"a b", iri_error}},
         "project installation error: failed to parse `a b` as IRI: " + iri_error.message()},
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error.message(), text);
        // Equality with the plain message is the point of the test: for the rows holding
        // inner_with_cause(), a chain that went on to the cause would add a "caused by: root"
        // part.
        EXPECT_EQ(platform::format_error_chain(error), text);
    }
}

// Message and chain are the same in every row, so copy errors inline what they hold as well. The
// file error comes through without any prefix, while the read and write errors get one.
TEST(InstallErrors, ProjectCopyMessages) {
    expect_messages({
        {"read", error_of<ProjectCopyError>(ProjectCopyError::ProjectRead{inner_with_cause()}),
         "project read error: inner", "project read error: inner"},
        {"env write",
         error_of<ProjectCopyError>(
             ProjectCopyError::EnvWrite{ProjectError::AlreadyExists{"`.project.json` already exists"}}),
         "environment write error: `.project.json` already exists",
         "environment write error: `.project.json` already exists"},
        {"incomplete", error_of<ProjectCopyError>(ProjectCopyError::IncompleteSource{"no `.meta.json`"}),
         "incomplete project: no `.meta.json`", "incomplete project: no `.meta.json`"},
        {"io", error_of<ProjectCopyError>(ProjectCopyError::Io{read_file_error("/e/lib/a.sysml")}), source_read_text,
         source_read_text},
    });
}

// Forwarding adds no text of its own. The chain is "inner  caused by: root", with "inner" printed
// once; a wrapper that named the held error as its cause would print it a second time.
TEST(LockErrors, FileReadAndLockFailuresForwardTheirError) {
    const auto os_error = platform::IoError::with_message(platform::ErrorKind::NotFound, "No such file");
    const std::string file_text = "failed to read from file\n  `/p/a.sysml`:\n  No such file";
    // Checked once alone and once inside a LockProjectsError. Both rows expect the same text,
    // which shows that a second layer of forwarding changes nothing either.
    const auto file_read = ProjectFileReadError(ProjectFileReadError::FileRead{"/p/a.sysml", os_error});
    expect_messages({
        {"file read", error_of<ProjectFileReadError>(file_read), file_text, file_text},
        {"project read", error_of<ProjectFileReadError>(ProjectFileReadError::ProjectRead{inner_with_cause()}), "inner",
         "inner  caused by: root\n"},
        {"lock input", error_of<LockProjectsError>(LockProjectsError::InputProjectError{inner_with_cause()}), "inner",
         "inner  caused by: root\n"},
        {"lock canonicalization",
         error_of<LockProjectsError>(LockProjectsError::InputProjectCanonicalizationError{
             ProjectFileReadError::ProjectRead{inner_with_cause()}}),
         "inner", "inner  caused by: root\n"},
        {"lock file read", error_of<LockProjectsError>(LockProjectsError::InputProjectCanonicalizationError{file_read}),
         file_text, file_text},
        {"lock solve", error_of<LockProjectsError>(LockProjectsError::LockError{inner_with_cause()}), "inner",
         "inner  caused by: root\n"},
    });
}

// Only Resolution inlines its held error and so loses "root". The other variants that hold an
// error leave it out of their message and expose it as the cause.
TEST(SolverResolutionErrors, UsageBeforeReasonAndSourcesAsCauses) {
    using E = SolverResolutionError;
    const std::string usage = "urn:a 1.0.0";
    // Builds the chain for those variants: the message, then one "caused by" line for each of the
    // two nested errors, each ending in a newline.
    const auto caused = [&](const std::string& text) { return text + "  caused by: inner\n  caused by: root\n"; };
    // ResolvedError and InvalidProject read exactly alike, so a caller that must tell them apart
    // has to look at the variant and not at the text. In the "not found" row the usage comes
    // before the reason, and swapping the two strings would still compile, as both are plain text.
    expect_messages({
        {"resolution", error_of<E>(E::Resolution{inner_with_cause()}), "resolution error: inner",
         "resolution error: inner"},
        {"not found", error_of<E>(E::NotFound{usage, "no index"}), "project urn:a 1.0.0 not found: no index",
         "project urn:a 1.0.0 not found: no index"},
        {"no candidates", error_of<E>(E::NoValidCandidates{usage}), "no valid candidates found for project urn:a 1.0.0",
         "no valid candidates found for project urn:a 1.0.0"},
        {"unsupported", error_of<E>(E::UnsupportedUsageType{usage, "git"}),
         "usage urn:a 1.0.0 is of type not supported by this resolver: git",
         "usage urn:a 1.0.0 is of type not supported by this resolver: git"},
        {"unresolvable", error_of<E>(E::Unresolvable{usage, "bad"}), "usage urn:a 1.0.0 is not resolvable: bad",
         "usage urn:a 1.0.0 is not resolvable: bad"},
        {"resolved error", error_of<E>(E::ResolvedError{usage, inner_with_cause()}),
         "usage urn:a 1.0.0 resolved to an error", caused("usage urn:a 1.0.0 resolved to an error")},
        {"invalid project", error_of<E>(E::InvalidProject{usage, inner_with_cause()}),
         "usage urn:a 1.0.0 resolved to an error", caused("usage urn:a 1.0.0 resolved to an error")},
        {"missing version", error_of<E>(E::MissingVersion{usage}),
         "usage urn:a 1.0.0 resolved to a project that does not expose its version",
         "usage urn:a 1.0.0 resolved to a project that does not expose its version"},
        {"missing usage", error_of<E>(E::MissingUsage{usage}),
         "usage urn:a 1.0.0 resolved to a project that does not expose its usages",
         "usage urn:a 1.0.0 resolved to a project that does not expose its usages"},
        {"invalid version", error_of<E>(E::InvalidResolvedVersion{usage, inner_with_cause()}),
         "usage urn:a 1.0.0 resolved to a project that has an invalid version",
         caused("usage urn:a 1.0.0 resolved to a project that has an invalid version")},
        {"version obtain", error_of<E>(E::VersionObtain{usage, inner_with_cause()}),
         "failed to obtain version of resolved usage urn:a 1.0.0",
         caused("failed to obtain version of resolved usage urn:a 1.0.0")},
        {"usage obtain", error_of<E>(E::UsageObtain{usage, inner_with_cause()}),
         "failed to obtain usage of resolved usage urn:a 1.0.0",
         caused("failed to obtain usage of resolved usage urn:a 1.0.0")},
    });
}

} // namespace
} // namespace bundra::model
