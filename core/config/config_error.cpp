/*
 * Builds each kind of configuration failure through its own factory, which sets the kind together
 * with the fields that kind needs. The message is put together from those fields only when asked
 * for.
 */
#include "core/config/config_error.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::config {

ConfigError ConfigError::io(platform::fs::FsIoError error) {
    ConfigError result(Kind::Io);
    result.io_error_ = std::move(error);
    return result;
}

ConfigError ConfigError::toml_edit(std::string path, platform::toml::TomlError error) {
    ConfigError result(Kind::TomlEdit);
    result.text_ = std::move(path);
    result.toml_error_ = std::move(error);
    return result;
}

ConfigError ConfigError::invalid_projects(std::string text) {
    ConfigError result(Kind::InvalidProjects);
    result.text_ = std::move(text);
    return result;
}

ConfigError ConfigError::not_a_file(std::string path) {
    ConfigError result(Kind::NotAFile);
    result.text_ = std::move(path);
    return result;
}

// The optionals are dereferenced unchecked: `io` and `toml_edit` fill the one their kind needs,
// and the constructor is private. A new kind needs a factory and a case here, or it reaches the
// `unreachable` call.
std::string ConfigError::message() const {
    switch (kind_) {
    case Kind::Io: return io_error_->message();
    case Kind::TomlEdit:
        return fmt::format("failed to parse configuration file at `{}`:\n{}", text_, toml_error_->message());
    case Kind::InvalidProjects: return text_;
    case Kind::NotAFile: return fmt::format("`{}` is not a file", text_);
    }
    platform::unreachable("configuration error kind");
}

} // namespace bundra::config
