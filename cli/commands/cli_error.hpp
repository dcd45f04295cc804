#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::cli {

struct CliErrorVariants {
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
};

// The failures the command line detects on its own, one fixed message each. Only
// `InvalidProject` has a cause.
class CliError final : public model::VariantError<CliErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::cli
