#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/toml/toml_error.hpp"

#include <optional>
#include <string>

namespace bundra::config {

// The failure of loading or editing `bundra.toml`. No variant reports a cause: the message
// already holds everything.
class ConfigError final : public platform::Error {
public:
    enum class Kind { Io, TomlEdit, InvalidProjects, NotAFile };

    static ConfigError io(platform::fs::FsIoError error);
    static ConfigError toml_edit(std::string path, platform::toml::TomlError error);
    static ConfigError invalid_projects(std::string text);
    static ConfigError not_a_file(std::string path);

    Kind kind() const { return kind_; }
    // The file for `TomlEdit` and `NotAFile`; the text for `InvalidProjects`.
    const std::string& text() const { return text_; }
    const std::optional<platform::fs::FsIoError>& io_error() const { return io_error_; }
    const std::optional<platform::toml::TomlError>& toml_error() const { return toml_error_; }

    std::string message() const override;

private:
    explicit ConfigError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string text_;
    std::optional<platform::fs::FsIoError> io_error_;
    std::optional<platform::toml::TomlError> toml_error_;
};

} // namespace bundra::config
