#pragma once

#include "core/lock/name_collision_error.hpp"
#include "core/model/project_file_read_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/solve/solver_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::lock {

// The part of a solved project that the lock needs and could not get.
enum class IncompleteProjectField { Info, Meta, CanonicalDigest };

// "info", "meta" or "canonical digest".
std::string_view incomplete_project_field_text(IncompleteProjectField field);

struct ComputeLockErrorVariants {
    // The read error of a dependency (any project kind); shown as it is, with its cause.
    struct DependencyProject {
        platform::ErrorPtr error;
    };
    // Its canonical checksum failed; shown as it is, with its cause.
    struct DependencyProjectCanonicalization {
        model::ProjectFileReadError error;
    };
    // Shown as the file-system error's own message.
    struct Io {
        platform::fs::FsIoError error;
    };
    // `project_label` names the project: its IRI, or the label of an input project.
    struct IncompleteProject {
        std::string project_label;
        IncompleteProjectField field;
    };
    // The validation error is the cause.
    struct InvalidProject {
        std::string identifier;
        model::InterchangeProjectValidationError source;
    };
    // The version solver's failure, shown by its own text without a cause; kept whole so that
    // callers can list its conflicts.
    struct Solver {
        solve::SolverError error;
    };
    // Two lock entries export one symbol name; the collision's own text, without a cause. Held
    // behind a pointer: it carries whole lock entries.
    struct NameCollision {
        std::shared_ptr<const NameCollisionError> error;
    };
    // One lock entry exports a symbol name twice; as `NameCollision`.
    struct SelfNameCollision {
        std::shared_ptr<const SelfNameCollisionError> error;
    };
    using Variant = std::variant<DependencyProject, DependencyProjectCanonicalization, Io, IncompleteProject,
                                 InvalidProject, Solver, NameCollision, SelfNameCollision>;
};

// Failure of computing a lock over the input projects and their solved dependencies.
class ComputeLockError final : public model::VariantError<ComputeLockErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::lock
