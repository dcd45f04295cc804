#pragma once

#include "core/model/project_files_error.hpp"
#include "platform/error/error.hpp"
#include "platform/iri/iri_parse_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// Failure of locating the project that a command-line argument names.
class CliLocateError final : public platform::Error {
public:
    struct InvalidDirectory {
        std::string directory;
    };
    struct NoResolve {
        std::string iri;
    };
    struct InvalidProject {
        std::string iri;
        ProjectFilesError source;
    };
    // The IRI parser's message is part of the text, not a cause.
    struct InvalidIri {
        std::string text;
        platform::iri::IriParseError error;
    };
    struct MissingProject {
        std::string locator;
    };
    struct MissingProjectVersion {
        std::string locator;
        std::string version;
    };
    // `prereleases`: the pre-release versions found, already listed as one text.
    struct OnlyPrereleaseVersions {
        std::string locator;
        std::string prereleases;
    };
    struct MissingProjectCurrentDir {};
    struct MissingPublisherForUsage {
        std::string name;
    };
    using Variant =
        std::variant<InvalidDirectory, NoResolve, InvalidProject, InvalidIri, MissingProject, MissingProjectVersion,
                     OnlyPrereleaseVersions, MissingProjectCurrentDir, MissingPublisherForUsage>;

    template <class V>
    requires std::constructible_from<Variant, V&&> CliLocateError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
