/*
 * Words the reasons why a configuration file could not be read, edited or written, choosing the
 * text by the alternative held.
 */
#include "cli/commands/config_file_error.hpp"

#include <fmt/format.h>

namespace bundra::cli {

std::string ConfigFileError::message() const {
    return std::visit(
        []<class V>(const V& v) -> std::string {
            // An I/O error is passed on as is, while a parse error gets the file's path on a line
            // above it.
            if constexpr (std::is_same_v<V, Io>)
                return v.error.message();
            else if constexpr (std::is_same_v<V, TomlEdit>)
                return fmt::format("failed to parse configuration file at `{}`:\n{}", v.path, v.error.message());
            else if constexpr (std::is_same_v<V, InvalidProjects>)
                return v.text;
            else
                return fmt::format("`{}` is not a file", v.path);
        },
        variant());
}

} // namespace bundra::cli
