#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace quarve::common {

// Why the modeller configuration could not be read or loaded.
class ConfigError final : public platform::Error {
public:
    enum class Kind {
        Read,        // the file exists but could not be read as UTF-8 text
        Parse,       // TOML syntax or a value of the wrong type
        Disappeared, // the discovered project-level file was gone when read
        NotFound,    // an explicitly named file does not exist
    };

    // `detail`: the operating system's or the TOML reader's text; empty for the other kinds.
    ConfigError(Kind kind, std::string path, std::string detail = {})
        : kind_(kind), path_(std::move(path)), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string path_;
    std::string detail_;
};

} // namespace quarve::common
