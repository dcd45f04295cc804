#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::zip {

// A failure of reading or writing a zip archive, worded as zip tools commonly report it.
class ZipError final : public Error {
public:
    enum class Kind { Io, InvalidArchive, UnsupportedArchive, FileNotFound, InvalidPassword, UnsupportedCompression, TooLarge };

    ZipError(Kind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string detail_;
};

} // namespace platform::zip
