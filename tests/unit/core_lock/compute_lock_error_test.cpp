#include "core/lock/compute_lock_error.hpp"
#include "core/model/checked_iri.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "tests/unit/core_model/error_fixtures.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace bundra::lock {
namespace {

using model::testing::error_of;
using model::testing::expect_every_variant;
using model::testing::expect_messages;
using model::testing::inner_with_cause;
using model::testing::MessageCase;
using platform::fs::FsIoError;

const std::string kFileRead = "failed to read from file\n  `src/a.sysml`:\n  No such file or directory (os error 2)";

model::InterchangeProjectValidationError invalid_algorithm() {
    return model::InterchangeProjectValidationError::InvalidChecksumAlg{"CRC32"};
}

// A solve that could not choose a version, its provider's failure carrying a cause of its own.
solve::SolverError solver_failure() {
    using R = model::SolverResolutionError;
    using Usage = model::InterchangeProjectUsage;
    const Usage usage{Usage::Resource{model::parse_checked_iri("urn:kpar:a").value(), std::nullopt}};
    const solve::DependencyIdentifier package{
        solve::DependencyIdentifier::Remote{solve::coalescing_usage(usage, std::nullopt)}};
    return solve::SolverError(
        platform::pubgrub::ErrorChoosingVersion<solve::DependencyIdentifier, R>{
            package, R::ResolvedError{"IRI `urn:kpar:a`", inner_with_cause()}},
        {});
}

const std::string kSolverText =
    "unable to select version of `IRI `urn:kpar:a``: usage IRI `urn:kpar:a` resolved to an error";

Project lock_entry(std::string name) {
    Project p;
    p.name = std::move(name);
    p.version = "1.0.0";
    p.exports = {"S"};
    return p;
}

// "inner" caused by "root" shows which variants are transparent (both lines) and which show the
// held error's text alone.
std::vector<MessageCase> compute_lock_cases() {
    using E = ComputeLockError;
    const auto file_read = model::ProjectFileReadError::FileRead{"src/a.sysml", platform::IoError::from_errno(ENOENT)};
    const auto io = FsIoError(FsIoError::Kind::ReadFile, "/w/bundra-lock.toml", platform::IoError::from_errno(ENOENT));
    const std::string invalid = "project `urn:a` has invalid metadata";
    const auto collision = std::make_shared<const NameCollisionError>("S", lock_entry("a"), lock_entry("b"));
    const auto self_collision = std::make_shared<const SelfNameCollisionError>("S", lock_entry("a"));
    return {
        {"dependency", error_of<E>(E::DependencyProject{inner_with_cause()}), "inner", "inner  caused by: root\n"},
        {"canonicalization read",
         error_of<E>(
             E::DependencyProjectCanonicalization{model::ProjectFileReadError::ProjectRead{inner_with_cause()}}),
         "inner", "inner  caused by: root\n"},
        {"canonicalization file", error_of<E>(E::DependencyProjectCanonicalization{file_read}), kFileRead, kFileRead},
        {"io", error_of<E>(E::Io{io}), io.message(), io.message()},
        {"no info", error_of<E>(E::IncompleteProject{"urn:a", IncompleteProjectField::Info}),
         "incomplete project urn:a: missing info", "incomplete project urn:a: missing info"},
        {"no meta", error_of<E>(E::IncompleteProject{"urn:a", IncompleteProjectField::Meta}),
         "incomplete project urn:a: missing meta", "incomplete project urn:a: missing meta"},
        {"no digest", error_of<E>(E::IncompleteProject{"app", IncompleteProjectField::CanonicalDigest}),
         "incomplete project app: missing canonical digest", "incomplete project app: missing canonical digest"},
        {"invalid", error_of<E>(E::InvalidProject{"urn:a", invalid_algorithm()}), invalid,
         invalid + "  caused by: " + invalid_algorithm().message() + "\n"},
        {"solver", error_of<E>(E::Solver{solver_failure()}), kSolverText,
         kSolverText + "  caused by: inner\n  caused by: root\n"},
        {"collision", error_of<E>(E::NameCollision{collision}), collision->message(), collision->message()},
        {"self collision", error_of<E>(E::SelfNameCollision{self_collision}), self_collision->message(),
         self_collision->message()},
    };
}

TEST(ComputeLockErrorText, EveryVariantItsMessageAndCauses) {
    const auto cases = compute_lock_cases();
    expect_messages(cases);
    expect_every_variant<ComputeLockError>(cases);
}

// The lock command's error shows the computation's error as it is: the identifier in backticks,
// then the validation error as the first cause, each once; a solver failure keeps the causes of
// its provider's error.
TEST(ComputeLockErrorText, TheLockCommandShowsItUnchanged) {
    using L = model::LockProjectsError;
    const auto invalid =
        platform::make_error<ComputeLockError>(ComputeLockError::InvalidProject{"urn:a", invalid_algorithm()});
    const auto solver = platform::make_error<ComputeLockError>(ComputeLockError::Solver{solver_failure()});
    expect_messages({
        {"invalid", error_of<L>(L::LockError{invalid}), "project `urn:a` has invalid metadata",
         "project `urn:a` has invalid metadata  caused by: " + invalid_algorithm().message() + "\n"},
        {"solver", error_of<L>(L::LockError{solver}), kSolverText,
         kSolverText + "  caused by: inner\n  caused by: root\n"},
    });
}

// Collisions show whole lock entries as their lockfile lines, and have no cause.
TEST(ComputeLockErrorText, CollisionsShowTheEntriesAsLockfileLines) {
    Project app = lock_entry("app");
    app.publisher = "acme";
    app.identifiers = {"urn:x:app"};
    Project lib = lock_entry("lib");
    lib.exports = {"S", "S"};
    const NameCollisionError two("S", app, lib);
    EXPECT_EQ(two.message(), "symbol name `S` is exported more than once in lockfile:\nproject 1:\n"
                             "publisher = \"acme\"\nname = \"app\"\nversion = \"1.0.0\"\nexports = [\n    \"S\",\n]\n"
                             "identifiers = [\n    \"urn:x:app\",\n]\n"
                             "\nproject 2:\n"
                             "name = \"lib\"\nversion = \"1.0.0\"\nexports = [\n    \"S\",\n    \"S\",\n]\n");
    EXPECT_EQ(two.source(), nullptr);
    const SelfNameCollisionError one("S", lib);
    EXPECT_EQ(one.message(), "symbol name `S` is exported more than once by the same project:\n"
                             "name = \"lib\"\nversion = \"1.0.0\"\nexports = [\n    \"S\",\n    \"S\",\n]\n");
    EXPECT_EQ(one.source(), nullptr);
}

} // namespace
} // namespace bundra::lock
