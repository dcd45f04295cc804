/*
 * Words the failures of reading a project from an index and finds their causes. Variants fall into
 * two groups: those that wrap another error in a member called `error`, which pass on that error's
 * message and cause, and those that describe a fault themselves. Both public methods ask
 * held_error first and handle their own variants only when it gives null.
 */
#include "core/index/index_protocol_error.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/text/control_escape.hpp"

#include <fmt/format.h>

namespace bundra::index {
namespace {

// Merges the call operators of several lambdas into one overload set, so that std::visit picks the
// lambda by the variant's type. Without the using declaration, the operators inherited from
// different bases would make the call ambiguous.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// clang 16 (the fuzzing compiler) does not deduce aggregate arguments yet.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The variants that hold another error; null for the others.
const platform::Error* held_error(const IndexProtocolError::Variant& variant) {
    return std::visit(
        [](const auto& e) -> const platform::Error* {
            // The test is on the member's name, at compile time. A new variant with a member
            // called `error` is therefore treated as a wrapper with no change here, while
            // InvalidSemverVersion, whose member is called `source`, gives null and keeps its own
            // message.
            if constexpr (requires { e.error; })
                return &e.error;
            else
                return nullptr;
        },
        variant);
}

// A text an index served, shown on one line: a line break in it cannot forge a line of the report.
std::string served(std::string_view text) { return platform::text::escape_control_characters(text); }

} // namespace

std::string IndexProtocolError::message() const {
    // This has to come before the visit, whose catch-all lambda throws for wrapping variants. That
    // lambda also accepts a new variant that has neither an `error` member nor a lambda of its
    // own, so forgetting one compiles and fails only when the message is asked for.
    if (const auto* held = held_error(variant())) return held->message();
    return std::visit(
        Overloaded{
            [](const IndexProtocolError::InvalidVersionEntry& e) {
                return fmt::format("versions.json at `{}` has entry for version `{}` with malformed `{}` = `{}` "
                                   "(expected `sha256:<64-hex>`)",
                                   e.url, served(e.version), served(e.field), served(e.value));
            },
            [](const IndexProtocolError::InvalidSemverVersion& e) {
                return fmt::format("versions.json at `{}` has entry with non-semver version `{}`: {}", e.url,
                                   served(e.value), e.source.message());
            },
            [](const IndexProtocolError::VersionHasBuildMetadata& e) {
                return fmt::format("versions.json at `{}` has entry with version `{}` carrying build metadata; build "
                                   "metadata is not permitted in index-advertised versions",
                                   e.url, served(e.value));
            },
            [](const IndexProtocolError::VersionsOutOfOrder& e) {
                // If the file lists 1.0.0 and then 2.0.0, this reads "`1.0.0` precedes `2.0.0` in
                // wire order".
                return fmt::format("versions.json at `{}` is not in descending semver precedence: `{}` precedes `{}` "
                                   "in wire order",
                                   e.url, served(e.prev), served(e.curr));
            },
            [](const IndexProtocolError::VersionNotInIndex& e) {
                return fmt::format("versions.json at `{}` does not list version `{}`", e.url, e.version);
            },
            [](const IndexProtocolError::ProjectNotInIndex& e) {
                return fmt::format("project `{}` is not in this index (versions.json at `{}` returned 404)", e.iri,
                                   e.url);
            },
            [](const IndexProtocolError::VersionRemoved& e) {
                return fmt::format(
                    "version `{}` of `{}` was removed upstream (versions.json at `{}` marks it `status: \"removed\"`)",
                    e.version, e.iri, e.url);
            },
            [](const IndexProtocolError::DuplicateVersion& e) {
                return fmt::format("versions.json at `{}` lists version `{}` more than once", e.url, served(e.version));
            },
            [](const IndexProtocolError::UnsafeVersion& e) {
                // This variant carries no URL, so the message names only the version.
                return fmt::format("version `{}` cannot name a directory of the index: it must be one path component "
                                   "without `/`, `\\`, `..` or NUL that does not start with `.`",
                                   served(e.version));
            },
            [](const auto&) -> std::string { throw platform::InternalError("a held error has its own message"); },
        },
        variant());
}

// For a wrapper this returns the held error's cause, not the held error. Its message is already
// this error's message, and returning it would make a walk along the causes show the same text
// twice.
const platform::Error* IndexProtocolError::source() const {
    if (const auto* held = held_error(variant())) return held->source();
    if (const auto* e = std::get_if<InvalidSemverVersion>(&variant())) return &e->source;
    return nullptr;
}

} // namespace bundra::index
