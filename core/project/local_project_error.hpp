#pragma once

#include "core/model/project_path_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/local_kpar_error.hpp"
#include "core/project/project_error.hpp"

#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

struct LocalProjectErrorVariants {
    using Zip = LocalKparError::Zip;
    using NotFound = LocalKparError::NotFound;
    using Deserialize = LocalKparError::Deserialize;
    struct LocalSrc {
        ProjectError error;
    };
    using Io = LocalKparError::Io;
    using Path = LocalKparError::Path;
    using ImpossibleRelativePath = LocalKparError::ImpossibleRelativePath;
    using DigestMismatch = LocalKparError::DigestMismatch;
    using SizeMismatch = LocalKparError::SizeMismatch;
    using EmptyKpar = LocalKparError::EmptyKpar;
    using PublisherMismatch = LocalKparError::PublisherMismatch;
    using NameMismatch = LocalKparError::NameMismatch;
    using MissingInfo = LocalKparError::MissingInfo;
    struct Other {
        std::string text;
    };

    using Variant = std::variant<Zip, NotFound, Deserialize, LocalSrc, Io, Path, ImpossibleRelativePath, DigestMismatch,
                                 SizeMismatch, EmptyKpar, PublisherMismatch, NameMismatch, MissingInfo, Other>;
};

// The failure of a local project of either kind. The archive kind's failures keep their variant
// and contents; a source directory's failure is either taken apart (reads) or carried whole.
// Every variant prints as the failure it came from, except `Other`.
class LocalProjectError final : public model::VariantError<LocalProjectErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

// An archive project's failure, under the variant of the same name.
LocalProjectError local_project_error_from_kpar_error(LocalKparError error);

// A source directory's failure met while reading its records or a source: a path or
// deserialization failure keeps its own variant, `AlreadyExists` cannot happen on a read and is
// reported as an internal error, anything else is carried whole.
LocalProjectError local_project_error_from_project_error(ProjectError error);

} // namespace bundra::project
