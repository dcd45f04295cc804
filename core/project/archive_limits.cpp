/*
 * Supplies the default size limits for archives; the unpacked and download limits are build-time
 * macros, so changing them takes a rebuild.
 */
#include "core/project/archive_limits.hpp"

#include "core/model/project_file_limit.hpp"

namespace bundra::project {

std::uint64_t ArchiveLimits::default_project_file_limit() { return model::project_file_limit(); }
std::uint64_t ArchiveLimits::default_unpacked_limit() { return BUNDRA_MAX_ARCHIVE_UNPACKED_BYTES; }
std::uint64_t default_download_limit() { return BUNDRA_MAX_ARCHIVE_DOWNLOAD_BYTES; }

} // namespace bundra::project
