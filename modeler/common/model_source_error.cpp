/*
 * Builds the text of a model source failure from its kind, the subject it names and the underlying
 * detail.
 */
#include "modeler/common/model_source_error.hpp"

#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace quarve::common {

std::string ModelSourceError::message() const {
    switch (kind_) {
    case Kind::WalkFailure:
        return fmt::format("failed to collect sysml and kerml files for directory {}: {}", subject_, detail_);
    case Kind::FileTypeFailure: return fmt::format("failed to get file type for path {}: {}", subject_, detail_);
    case Kind::PathCanonicalization: return fmt::format("failed to canonicalize path {}: {}", subject_, detail_);
    case Kind::OriginCanonicalization: return fmt::format("failed to canonicalize {}: {}", subject_, detail_);
    case Kind::InvalidGlob:
        // Only the pattern is quoted; the other kinds insert their subject unchanged.
        return fmt::format("invalid glob pattern {}: {}", platform::text::debug_quote(subject_), detail_);
    }
    // Reached only for a value outside the enumerators, each of which returns above.
    return {};
}

} // namespace quarve::common
