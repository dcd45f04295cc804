#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/toml/toml_error.hpp"

#include <string>
#include <variant>

namespace bundra::cli {

struct ConfigFileErrorVariants {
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
};

// Why a project source could not be recorded in a configuration file. The file is then as it
// was before.
class ConfigFileError final : public model::VariantError<ConfigFileErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::cli
