/*
 * Builds the error for listing the symbols of one source file and words its message. Each factory
 * sets the kind together with the fields that kind uses, and `message` reads those fields without
 * checking them, so a new kind needs both its factory and its case there.
 */
#include "core/symbols/symbol_extraction_error.hpp"

#include <fmt/format.h>

namespace bundra::symbols {

// `error` must not be null, since `message` dereferences it.
SymbolExtractionError SymbolExtractionError::project(platform::ErrorPtr error) {
    SymbolExtractionError result(Kind::Project);
    result.inner_ = std::move(error);
    return result;
}

SymbolExtractionError SymbolExtractionError::io(platform::fs::FsIoError error) {
    SymbolExtractionError result(Kind::Io);
    // Wrapped as an `ErrorPtr`, so that `message` and `source` can treat both transparent kinds
    // alike.
    result.inner_ = platform::make_error<platform::fs::FsIoError>(std::move(error));
    return result;
}

SymbolExtractionError SymbolExtractionError::extract(SymbolParseError error, std::string path) {
    SymbolExtractionError result(Kind::Extract);
    result.parse_error_ = std::move(error);
    result.path_ = std::move(path);
    return result;
}

SymbolExtractionError SymbolExtractionError::unknown_format(std::string path) {
    SymbolExtractionError result(Kind::UnknownFormat);
    result.path_ = std::move(path);
    return result;
}

std::string SymbolExtractionError::message() const {
    switch (kind_) {
    case Kind::Project:
    case Kind::Io: return inner_->message();
    // The parse error is written into the text here and is not offered as a cause: `inner_` stays
    // empty for this kind, so `source` gives null.
    case Kind::Extract:
        return fmt::format("failed to extract symbol names from `{}`: {}", path_, parse_error_->message());
    case Kind::UnknownFormat:
        return fmt::format("unknown file format of `{}`, only SysML v2 (.sysml) and KerML (.kerml) files are supported",
                           path_);
    }
    return {};
}

// `Project` and `Io` are transparent: they show their inner error's message and cause.
const platform::Error* SymbolExtractionError::source() const { return inner_ ? inner_->source() : nullptr; }

} // namespace bundra::symbols
