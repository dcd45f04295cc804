/*
 * Pins the wording of each lock validation error built here and how such an error carries a cause.
 * Errors made from plain strings are checked against literal messages and must have no source.
 * Errors made from a path or URL fault are rendered with `format_error_chain`, which has to add
 * the underlying fault after the message.
 */
#include "core/lock/lock_validation_error.hpp"

#include "platform/iri/iri.hpp"

#include <gtest/gtest.h>

namespace bundra::lock {
namespace {

using Validation = LockValidationError;

TEST(LockValidationError, LockValidationMessages) {
    const std::pair<LockValidationError, std::string> cases[] = {
        {Validation::unsupported_version("0.4"), "lockfile version `0.4` is not supported; regenerate it with a lock operation"},
        {Validation::name_collision("Parts"), "symbol name `Parts` is exported by more than one project in lockfile"},
        {Validation::project_id_collision("urn:a"),
         "project identifier `urn:a` is\nspecified by more than one project in lockfile"},
        {Validation::project_without_id("lib"), "project `lib` does not have an identifier"},
        {Validation::unsatisfied_usage("urn:b", "lib"), "unsatisfied usage `urn:b` for project `lib` in lockfile"},
        {Validation::invalid_digest_format(Validation::kKparDigest, "xyz", "lib"),
         "invalid format of kpar digest `xyz` for project `lib` in lockfile"},
        {Validation::invalid_digest_format(Validation::kProjectCanonicalDigest, "00", "lib"),
         "invalid format of project canonical digest `00` for project `lib` in lockfile"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        // These errors wrap nothing, so a source here would make a rendered chain show a cause
        // that does not exist.
        EXPECT_EQ(error.source(), nullptr) << message;
    }
}

TEST(LockValidationError, SourceFaultsAreShownAsCauses) {
    // The fault comes from the real path check rather than a literal, so the expectation below
    // follows that check's own wording and only the joining text is pinned.
    const auto path_error = model::check_unix_relative_path("../up", {}).error();
    const auto with_path = Validation::invalid_source_path("lib", path_error);
    // The cause follows the message on the same line after two spaces, and the newline comes after
    // the cause.
    EXPECT_EQ(platform::format_error_chain(with_path), "invalid source path provided for project `lib` in lockfile"
                                                       "  caused by: " +
                                                           path_error.message() + "\n");

    const auto url_error = platform::iri::Iri::parse("no scheme").error();
    const auto with_url = Validation::invalid_source_url("lib", url_error);
    EXPECT_EQ(platform::format_error_chain(with_url), "invalid source URL provided for project `lib` in lockfile"
                                                      "  caused by: " +
                                                          url_error.message() + "\n");
}

} // namespace
} // namespace bundra::lock
