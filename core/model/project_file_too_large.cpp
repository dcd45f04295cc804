/*
 * Words the refusal with the bare file name, since the error that carries it names the path.
 */
#include "core/model/project_file_too_large.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string ProjectFileTooLarge::message() const {
    return fmt::format("`{}` would be larger than the limit of {} bytes, so it could not be read back", file_name_,
                       limit_);
}

} // namespace bundra::model
