#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/toml/toml_error.hpp"

#include <string>
#include <variant>

namespace bundra::cli {

// Why a project source could not be recorded in a configuration file. The file is then as it
// was before.
class ConfigFileError final : public platform::Error {
public:
    struct Io {
        platform::fs::FsIoError error;
    };
    struct TomlEdit {
        std::string path;
        platform::toml::TomlError error;
    };
    struct InvalidProjects {
        std::string text;
    };
    struct NotAFile {
        std::string path;
    };
    using Variant = std::variant<Io, TomlEdit, InvalidProjects, NotAFile>;

    template <class V>
    requires std::constructible_from<Variant, V&&>
    ConfigFileError(V&& variant) : variant_(std::forward<V>(variant)) {} // NOLINT(google-explicit-constructor)

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

} // namespace bundra::cli
