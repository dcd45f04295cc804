#pragma once

#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::cli {

// The failures the command line detects on its own, one fixed message each. Only
// `InvalidProject` has a cause.
class CliError final : public platform::Error {
public:
    struct InvalidDirectory {
        std::string path;
    };
    struct NoResolve {
        std::string iri_or_path;
    };
    struct InvalidProject {
        std::string iri;
        platform::ErrorPtr source;
    };
    struct InvalidIri {
        std::string text;
        platform::ErrorPtr error; // the IRI parser's
    };
    struct MissingProject {
        std::string usage; // `usage_fmt` display
    };
    struct MissingProjectVersion {
        std::string usage;
        std::string version;
    };
    struct OnlyPrereleaseVersions {
        std::string usage;
        std::string versions; // highest first, each once, joined with ", "
    };
    struct MissingProjectCurrentDir {};
    struct MissingPublisherForUsage {
        std::string project_path;
    };
    using Variant =
        std::variant<InvalidDirectory, NoResolve, InvalidProject, InvalidIri, MissingProject, MissingProjectVersion,
                     OnlyPrereleaseVersions, MissingProjectCurrentDir, MissingPublisherForUsage>;

    template <class V>
    requires std::constructible_from<Variant, V&&> CliError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::cli
