#pragma once

#include "core/model/no_common_prefix.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/project_path_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <variant>

namespace bundra::project {

struct ProjectErrorVariants {
    using AlreadyExists = model::ProjectError::AlreadyExists;
    struct MissingMeta {};
    struct MissingInfoMeta {};
    using Deserialize = model::ProjectError::Deserialize;
    using Serialize = model::ProjectError::Serialize;
    struct Path {
        model::ProjectPathError error;
    };
    using Io = model::ProjectError::Io;
    // A variant with a cause: the relativisation failure, printed again as the cause.
    struct ImpossibleRelativePath {
        model::NoCommonPrefix error;
    };
    using PublisherMismatch = model::ProjectError::PublisherMismatch;
    using NameMismatch = model::ProjectError::NameMismatch;
    using TooLarge = model::ProjectError::TooLarge;

    using Variant = std::variant<AlreadyExists, MissingMeta, MissingInfoMeta, Deserialize, Serialize, Path, Io,
                                 ImpossibleRelativePath, PublisherMismatch, NameMismatch, TooLarge>;
};

// The failure of a project held in a local source directory, and of the kinds built on one.
// The project files' readers and writers report a subset of it (`model::ProjectError`), taken
// over variant for variant.
class ProjectError final : public model::VariantError<ProjectErrorVariants> {
public:
    using VariantError::VariantError;
    // The project files' own failure, in the variant of the same name.
    ProjectError(model::ProjectError error); // NOLINT(google-explicit-constructor)

    std::string message() const override;
    const platform::Error* source() const override;
};

template <class T>
using ProjectResult = std::expected<T, ProjectError>;

} // namespace bundra::project
