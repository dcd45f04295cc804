/*
 * Compares the full text of each command-line error, causes included, with what a user should
 * read. The table pairs an error with its expected chain, and one loop formats them all, so a new
 * kind of error needs just a new row.
 */
#include "cli/commands/cli_error.hpp"
#include "core/model/project_files_error.hpp"
#include "platform/iri/iri_parser.hpp"

#include "platform/error/error.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

using platform::format_error_chain;
using platform::make_error;
using platform::MessageError;

TEST(CliErrorTest, MessagesAndCauses) {
    // A space is not allowed in an IRI, so this gives a genuine parser error. Its own message is
    // reused in the expected text, which then follows any rewording in the parser.
    const auto iri_error = platform::iri::Iri::parse("a b").error();
    // Two ways of showing a cause appear here. An invalid project reports it as a separate "caused
    // by" part, which ends with a line break. An invalid IRI puts it into its own message after a
    // colon, so it must not appear a second time in the chain.
    const struct {
        CliError error;
        std::string chain;
    } cases[] = {
        {CliError::InvalidDirectory{"not inside a project"}, "invalid directory: not inside a project"},
        {CliError::NoResolve{"urn:kpar:a"}, "unable to find project with IRI `urn:kpar:a`"},
        {CliError::InvalidProject{"urn:kpar:a", make_error<MessageError>("missing `.project.json`")},
         "invalid project with IRI `urn:kpar:a`  caused by: missing `.project.json`\n"},
        {CliError::InvalidProject{"urn:a",
                                  make_error<model::ProjectFilesError>(model::ProjectFilesError::MissingInfo{})},
         "invalid project with IRI `urn:a`  caused by: project has .meta.json but not .project.json\n"},
        {CliError::InvalidIri{"a b", make_error<MessageError>("bad character")}, "invalid IRI `a b`: bad character"},
        {CliError::InvalidIri{"a b", make_error<platform::iri::IriParseError>(iri_error)},
         "invalid IRI `a b`: " + iri_error.message()},
        {CliError::MissingProject{"IRI `urn:kpar:a`"}, "unable to find interchange project `IRI `urn:kpar:a``"},
        {CliError::MissingProjectVersion{"IRI `urn:kpar:a`", "1.2.0"},
         "unable to find interchange project `IRI `urn:kpar:a`` version 1.2.0"},
        {CliError::OnlyPrereleaseVersions{"IRI `urn:kpar:a`", "1.0.0-rc.1, 1.0.0-beta.2"},
         "interchange project `IRI `urn:kpar:a`` has no released version,\nonly pre-releases (1.0.0-rc.1, "
         "1.0.0-beta.2); pass the version to use one of them"},
        {CliError::MissingProjectCurrentDir{}, "unable to find interchange project in current directory"},
        {CliError::MissingPublisherForUsage{"../lib"},
         "project `../lib` does not have a publisher,\nwhich is required to add it as a path usage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_error_chain(c.error), c.chain);
}

} // namespace
} // namespace bundra::cli
