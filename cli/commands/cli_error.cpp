/*
 * Turns each failure the command line finds by itself into the text shown to the user, and gives
 * access to the error beneath it where one is kept. Both methods look at the alternative held by
 * the `VariantError` base: `message` picks the wording by type at compile time, and `source` hands
 * out a cause for one alternative.
 */
#include "cli/commands/cli_error.hpp"

#include <fmt/format.h>

namespace bundra::cli {

std::string CliError::message() const {
    return std::visit(
        []<class V>(const V& error) -> std::string {
            // The last branch has no type test and serves `MissingPublisherForUsage`. A new
            // alternative without its own branch would land there too, and would compile only if
            // it had a `project_path`.
            if constexpr (std::is_same_v<V, InvalidDirectory>)
                return "invalid directory: " + error.path;
            else if constexpr (std::is_same_v<V, NoResolve>)
                return fmt::format("unable to find project with IRI `{}`", error.iri_or_path);
            else if constexpr (std::is_same_v<V, InvalidProject>)
                return fmt::format("invalid project with IRI `{}`", error.iri);
            else if constexpr (std::is_same_v<V, InvalidIri>)
                return fmt::format("invalid IRI `{}`: {}", error.text, error.error ? error.error->message() : "");
            else if constexpr (std::is_same_v<V, MissingProject>)
                return fmt::format("unable to find interchange project `{}`", error.usage);
            else if constexpr (std::is_same_v<V, MissingProjectVersion>)
                return fmt::format("unable to find interchange project `{}` version {}", error.usage, error.version);
            else if constexpr (std::is_same_v<V, OnlyPrereleaseVersions>)
                return fmt::format("interchange project `{}` has no released version,\nonly pre-releases ({}); "
                                   "pass the version to use one of them",
                                   error.usage, error.versions);
            else if constexpr (std::is_same_v<V, MissingProjectCurrentDir>)
                return "unable to find interchange project in current directory";
            else
                return fmt::format(
                    "project `{}` does not have a publisher,\nwhich is required to add it as a path usage",
                    error.project_path);
        },
        variant());
}

// The pointer is borrowed from the `ErrorPtr` inside this error, so it must not outlive it. The
// parser error of `InvalidIri` is not returned here because `message` has already put its text
// after the colon.
const platform::Error* CliError::source() const {
    if (const auto* invalid = std::get_if<InvalidProject>(&variant())) return invalid->source.get();
    return nullptr;
}

} // namespace bundra::cli
