#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/url/url_parse_error.hpp"

#include <string>
#include <variant>

namespace bundra::resolve {

struct FileLocationErrorVariants {
    // The decoded path as bytes; shown with its invalid bytes replaced.
    struct PathNotUtf8 {
        std::string path;
    };
    struct IriNotUrl {
        std::string iri;
        platform::url::ParseError error;
    };
    // A host other than none, empty or `localhost`, or a path that cannot be a local one.
    struct NoPathInUrl {};
    struct Io {
        platform::fs::FsIoError error;
    };

    using Variant = std::variant<PathNotUtf8, IriNotUrl, NoPathInUrl, Io>;
};

// The failure of turning a `file:` IRI into a local path, or of making such a path canonical.
class FileLocationError final : public model::VariantError<FileLocationErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::resolve
