/*
 * Gives the build's byte limit as a 64-bit value.
 */
#include "core/model/project_file_limit.hpp"

namespace bundra::model {

std::uint64_t project_file_limit() { return BUNDRA_MAX_PROJECT_FILE_BYTES; }

} // namespace bundra::model
