#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace quarve::common {

// Why model source files could not be resolved; raised to Python as RuntimeError.
class ModelSourceError final : public platform::Error {
public:
    enum class Kind { WalkFailure, FileTypeFailure, PathCanonicalization, OriginCanonicalization, InvalidGlob };

    ModelSourceError(Kind kind, std::string subject, std::string detail)
        : kind_(kind), subject_(std::move(subject)), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    // The path, origin text or pattern the failure names.
    const std::string& subject() const { return subject_; }
    // The walker's, operating system's or expression engine's message.
    const std::string& detail() const { return detail_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string subject_;
    std::string detail_;
};

} // namespace quarve::common
