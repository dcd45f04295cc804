#pragma once

#include "core/model/variant_error.hpp"
#include "core/project/project_error.hpp"

#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

struct GitProjectErrorVariants {
    struct Clone {
        std::string url; // display text, never with credentials
        std::string error;
    };
    struct UrlParse {
        std::string text;
        platform::ErrorPtr error;
    };
    struct Fetch {
        std::string url;
        std::string error;
    };
    struct Checkout {
        std::string temp_dir;
        std::string error;
    };
    struct Other {
        std::string text;
    };
    // `Io`, `Path`, `Deserialize`, `Serialize`, `ImpossibleRelativePath`, `MissingMeta`,
    // `MissingInfoMeta`, `PublisherMismatch` and `NameMismatch` of the checked-out tree.
    struct Local {
        ProjectError error;
    };

    using Variant = std::variant<Clone, UrlParse, Fetch, Checkout, Other, Local>;
};

// The failure of a project read from a git repository. The git program's own texts follow the
// colon of `Clone`, `Fetch` and `Checkout`; failures of the checked-out tree keep the local
// source project's error and its message.
class GitProjectError final : public model::VariantError<GitProjectErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

// A failure of the checked-out tree; an `AlreadyExists` cannot happen on a read and says so.
GitProjectError internal_error_from_project_error(ProjectError error);

} // namespace bundra::project
