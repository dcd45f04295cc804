#pragma once

#include "core/symbols/symbol_parse_error.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <memory>
#include <optional>
#include <string>

namespace bundra::symbols {

// The failure of listing the symbols of one source file, as the commands report it.
class SymbolExtractionError final : public platform::Error {
public:
    enum class Kind { Project, Io, Extract, UnknownFormat };

    // A project read error of any storage kind, or a library that cannot be loaded; shown as it
    // is, with its own cause.
    static SymbolExtractionError project(platform::ErrorPtr error);
    static SymbolExtractionError io(platform::fs::FsIoError error);
    static SymbolExtractionError extract(SymbolParseError error, std::string path);
    static SymbolExtractionError unknown_format(std::string path);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    // Set for `Project` and `Io`.
    const platform::ErrorPtr& inner() const { return inner_; }
    // Set for `Extract`.
    const std::optional<SymbolParseError>& parse_error() const { return parse_error_; }

    std::string message() const override;
    const platform::Error* source() const override;

private:
    explicit SymbolExtractionError(Kind kind) : kind_(kind) {}

    Kind kind_;
    platform::ErrorPtr inner_;
    std::optional<SymbolParseError> parse_error_;
    std::string path_;
};

} // namespace bundra::symbols
