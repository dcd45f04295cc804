/*
 * Pins the message, the chain of causes and the debug form of errors raised while a usage is
 * resolved, an HTTP client is built or a git checkout is read. The errors are made directly from
 * literal values, so nothing is resolved and no request is sent. Several expectations compare a
 * wrapped error with the bare one, since the rule under test is that a wrapper either adds its own
 * link or stays invisible in the chain. The debug form is where wrapper names may still show.
 */
#include "core/project/git_project_error.hpp"
#include "core/resolve/http_client_build_error.hpp"
#include "core/resolve/priority_resolve_error.hpp"
#include "core/resolve/usage_resolution_error.hpp"

#include "scripted_resolver.hpp"
#include "usage_fixtures.hpp"

#include "platform/http/http_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using namespace resolve_test;
using platform::format_error_chain;
using platform::http::HttpError;

// Holds the two printed forms next to their expected texts. Keeping strings instead of the errors
// lets one list take errors of any type.
struct ErrorCase {
    std::string chain;
    std::string debug;
    std::string expected_chain;
    std::string expected_debug;
};

void expect_cases(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(c.chain, c.expected_chain);
        EXPECT_EQ(c.debug, c.expected_debug);
    }
}

// Formats the error on the spot, so the temporaries passed in need not outlive the call. The type
// must offer `debug()` and be accepted by the chain printer.
template <class E>
ErrorCase error_case(const E& error, std::string chain, std::string debug) {
    return {format_error_chain(error), error.debug(), std::move(chain), std::move(debug)};
}

TEST(UsageResolutionErrors, NameTheUsageAndTheReasonAndCarryOnlyTheResolversFailure) {
    using E = UsageResolutionError<StubError>;
    // Given as `1.2`, shown as `^1.2` in the texts below.
    const ResolvableUsage constrained = iri_usage("urn:kpar:a", "1.2");
    // An empty version list leaves the message ending in a space after "versions", which is part
    // of the expected text. With the base `/w` the directory `lib` is shown as `/w/lib`; without a
    // base it stays `lib` and is marked as such. Only the last case has a chain beyond its
    // message. The raw strings with the `x` delimiter contain a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    expect_cases({
        error_case(E(E::NoSemanticVersionsFound{{"1.0", "latest"}}),
                   "none of the following found versions are valid semantic versions 1.0, latest",
                   R"(NoSemanticVersionsFound(["1.0", "latest"]))"),
        error_case(E(E::NoSemanticVersionsFound{}), "none of the following found versions are valid semantic versions ",
                   "NoSemanticVersionsFound([])"),
        error_case(E(E::NoResolve{constrained, "refused"}), "failed to resolve IRI `urn:kpar:a` (^1.2): refused",
                   R"x(NoResolve { usage: "IRI `urn:kpar:a` (^1.2)", reason: "refused" })x"),
        error_case(E(E::NotFound{iri_usage("urn:kpar:a"), "no resolver was able to resolve the project"}),
                   "IRI `urn:kpar:a` was not found: no resolver was able to resolve the project",
                   R"(NotFound { usage: "IRI `urn:kpar:a`", reason: "no resolver was able to resolve the project" })"),
        error_case(E(E::UnsupportedUsage{dir_usage("lib", "acme", "demo", "/w"), "no"}),
                   "`acme/demo` from `/w/lib` is not supported: no",
                   R"(UnsupportedUsage { usage: "`acme/demo` from `/w/lib`", reason: "no" })"),
        error_case(E(E::UnsupportedUsage{dir_usage("lib", "acme", "demo"), "no"}),
                   "`acme/demo` from `lib` (base path unknown) is not supported: no",
                   R"x(UnsupportedUsage { usage: "`acme/demo` from `lib` (base path unknown)", reason: "no" })x"),
        error_case(E(E::Resolution{StubError("index down")}), "failure during resolution  caused by: index down\n",
                   R"(Resolution("index down"))"),
    });
}

// The resolver's failure is the next link of the chain, its own causes after it; a failure that
// prints as the side it came from adds no link.
TEST(UsageResolutionErrors, TheResolversFailureLeadsTheCauses) {
    // This error has a cause of its own, "connection refused", so the expected chain has two links
    // below the outer message.
    const HttpError request(HttpError::Kind::Request, "http://127.0.0.1:1/", "connection refused");
    using OverHttp = UsageResolutionError<HttpError>;
    EXPECT_EQ(format_error_chain(OverHttp(OverHttp::Resolution{request})),
              "failure during resolution  caused by: error sending request for url (http://127.0.0.1:1/)\n"
              "  caused by: connection refused\n");

    using Sides = PriorityResolveError<StubError, HttpError>;
    using OverPriority = UsageResolutionError<Sides>;
    // The side wrapper sits between the resolution error and the HTTP error. The chain has to
    // equal the one made without it, while the debug form still names `Lower`.
    const OverPriority lower(OverPriority::Resolution{Sides(Sides::Lower{request})});
    EXPECT_EQ(format_error_chain(lower), format_error_chain(OverHttp(OverHttp::Resolution{request})));
    EXPECT_TRUE(lower.debug().starts_with("Resolution(Lower(")) << lower.debug();
}

TEST(HttpClientBuildErrors, ShowTheClientsReasonAndOneCauseInTheText) {
    // Here the cause is part of the message: it follows a newline without the two leading spaces
    // of a chain link, and no further link comes after it. Printing it as a source as well would
    // show it twice.
    const HttpClientBuildError with_cause(HttpError(HttpError::Kind::Build, "", "no TLS backend"));
    EXPECT_EQ(format_error_chain(with_cause),
              "failed to build the HTTP client: builder error\ncaused by: no TLS backend");
    // An empty detail means there is no cause, so the "caused by" line is left out entirely
    // instead of being printed blank.
    const HttpClientBuildError bare(HttpError(HttpError::Kind::Build, "", ""));
    EXPECT_EQ(format_error_chain(bare), "failed to build the HTTP client: builder error");
}

// A git project reads its checkout as a source directory and reports that directory's failures
// as its own, unchanged; only a write failure, which a read cannot meet, becomes plain text.
TEST(GitProjectErrorsFromProjectErrors, KeepEveryReadFailureAsItIs) {
    using P = project::ProjectError;
    using G = project::GitProjectError;
    // The conversion keeps only the text of this error, under an "unexpected internal error"
    // prefix, so its original alternative can no longer be recovered.
    const G exists = project::internal_error_from_project_error(P::AlreadyExists{"`.project.json` already exists"});
    ASSERT_TRUE(std::holds_alternative<G::Other>(exists.variant()));
    EXPECT_EQ(format_error_chain(exists), "unexpected internal error: `.project.json` already exists");

    const platform::fs::FsIoError io(platform::fs::FsIoError::Kind::ReadFile, "/w/.project.json",
                                     platform::IoError::from_errno(EACCES));
    // One value for each remaining alternative tried here, with and without data. The publisher
    // mismatch has no second publisher, which covers the absent case as well.
    for (const P& error : std::vector<P>{P::MissingMeta{}, P::MissingInfoMeta{}, P::NameMismatch{"demo", "other"},
                                         P::PublisherMismatch{"acme", std::nullopt}, P::Io{io}}) {
        const G converted = project::internal_error_from_project_error(error);
        ASSERT_TRUE(std::holds_alternative<G::Local>(converted.variant())) << error.message();
        // Equal text alone could come from another alternative, so the index also has to show that
        // the wrapped error is still of the same kind.
        EXPECT_EQ(std::get<G::Local>(converted.variant()).error.variant().index(), error.variant().index());
        EXPECT_EQ(format_error_chain(converted), format_error_chain(error));
    }
}

} // namespace
} // namespace bundra::resolve
