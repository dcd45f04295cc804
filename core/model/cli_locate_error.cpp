/*
 * Puts a failure to locate a project into the words shown to the user. `message` visits the held
 * variant, and overload resolution picks the `text_of` for the alternative inside, so a new
 * alternative in `Variant` without its own overload fails to compile. `source` looks at the
 * variant separately and answers for a single alternative.
 */
#include "core/model/cli_locate_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

using E = CliLocateError;

std::string text_of(const E::InvalidDirectory& e) { return fmt::format("invalid directory: {}", e.directory); }
std::string text_of(const E::NoResolve& e) { return fmt::format("unable to find project with IRI `{}`", e.iri); }
// The state of the files is left out of this text, because `source` hands it out as the cause.
std::string text_of(const E::InvalidProject& e) { return fmt::format("invalid project with IRI `{}`", e.iri); }
std::string text_of(const E::InvalidIri& e) { return fmt::format("invalid IRI `{}`: {}", e.text, e.error.message()); }
std::string text_of(const E::MissingProject& e) {
    return fmt::format("unable to find interchange project `{}`", e.locator);
}
std::string text_of(const E::MissingProjectVersion& e) {
    return fmt::format("unable to find interchange project `{}` version {}", e.locator, e.version);
}
std::string text_of(const E::OnlyPrereleaseVersions& e) {
    return fmt::format("interchange project `{}` has no released version,\nonly pre-releases ({}); pass the version to "
                       "use one of them",
                       e.locator, e.prereleases);
}
std::string text_of(const E::MissingProjectCurrentDir&) {
    return "unable to find interchange project in current directory";
}
std::string text_of(const E::MissingPublisherForUsage& e) {
    return fmt::format("project `{}` does not have a publisher,\nwhich is required to add it as a path usage", e.name);
}

} // namespace

std::string CliLocateError::message() const {
    return std::visit([](const auto& v) { return text_of(v); }, variant_);
}

// Only `InvalidProject` has a cause: the state of the project's files.
const platform::Error* CliLocateError::source() const {
    // The returned pointer refers into this object's own variant, so it must not be used after the
    // error is destroyed or assigned to.
    const auto* invalid = std::get_if<InvalidProject>(&variant_);
    return invalid ? &invalid->source : nullptr;
}

} // namespace bundra::model
