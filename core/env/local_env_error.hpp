#pragma once

#include "core/env/env_add_project_error.hpp"
#include "core/env/env_lookup_error.hpp"
#include "core/env/env_path_error.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/copy_project_tree.hpp"
#include "core/project/project_error.hpp"

#include <string>
#include <variant>

namespace bundra::env {

// The variants that a project directory's error has as well are the same types, so that the
// environment passes such an error on with the same values.
struct LocalEnvErrorVariants {
    using Deserialize = model::ProjectError::Deserialize;
    using Serialize = model::ProjectError::Serialize;
    // "path error: {}"; the path error is also the cause.
    using Path = project::ProjectError::Path;
    // "already exists: {}" around the text.
    using AlreadyExists = model::ProjectError::AlreadyExists;
    // The file-system error's own message.
    using Io = model::ProjectError::Io;
    // Putting a copied tree in place failed. When the moves could not all be undone, the restoring
    // move's error is the cause, followed by where the items not moved back were kept.
    class TryMove {
    public:
        explicit TryMove(project::CopyProjectTreeFailure failure);

        const project::CopyProjectTreeFailure& failure() const { return failure_; }
        const platform::Error* restore_failure() const { return restore_failure_.get(); }

    private:
        project::CopyProjectTreeFailure failure_;
        platform::ErrorPtr restore_failure_;
    };
    // Shown as the lookup error, with its cause.
    struct LocalRead {
        EnvLookupError error;
    };
    // Shown as the entry error, with its cause.
    struct AddProject {
        EnvAddProjectError error;
    };
    // The relativisation failure is both inside the message and the cause.
    using ImpossibleRelativePath = project::ProjectError::ImpossibleRelativePath;
    using MissingMeta = project::ProjectError::MissingMeta;
    using MissingInfoMeta = project::ProjectError::MissingInfoMeta;
    using PublisherMismatch = model::ProjectError::PublisherMismatch;
    using NameMismatch = model::ProjectError::NameMismatch;
    struct ProjectNotFound {
        std::string iri;
    };
    // Shown as the project directory shows it, with the refusal as the cause.
    using TooLarge = model::ProjectError::TooLarge;
    using Variant = std::variant<Deserialize, Serialize, Path, AlreadyExists, Io, TryMove, LocalRead, AddProject,
                                 ImpossibleRelativePath, MissingMeta, MissingInfoMeta, PublisherMismatch, NameMismatch,
                                 ProjectNotFound, TooLarge>;
};

// Failure of the local environment directory: installing, removing, adding entries and reading
// projects back from it.
class LocalEnvError final : public model::VariantError<LocalEnvErrorVariants> {
public:
    using VariantError::VariantError;
    // A project directory's error read from one of the environment's own directories, in the
    // variant of the same name.
    LocalEnvError(const project::ProjectError& error); // NOLINT(google-explicit-constructor)

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
