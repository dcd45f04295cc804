/*
 * Chooses the path a local archive gets in the lockfile, from the nominal path if present and
 * otherwise by relativising the archive's path.
 */
#include "core/project/local_kpar_lock_path.hpp"

#include "core/project/relative_path_between.hpp"

#include "platform/error/internal_error.hpp"

namespace bundra::project {

std::expected<std::string, LocalKparError> local_kpar_lock_path(const std::optional<std::string>& nominal_path,
                                                                const std::string& archive_path,
                                                                const LockContext& context) {
    // Presence alone decides, so even an empty nominal path is returned as it is.
    if (nominal_path) return *nominal_path;
    const auto& base = context.workspace_root ? context.workspace_root : context.project_root;
    // Having neither root is a caller's mistake and is thrown, not returned as a LocalKparError.
    if (!base)
        throw platform::InternalError("`LocalKparProject` without `nominal_path` does not have any project sources");
    auto relative = relative_path_between(archive_path, *base);
    if (!relative)
        return std::unexpected(
            LocalKparError::ImpossibleRelativePath{platform::make_error<model::NoCommonPrefix>(relative.error())});
    return std::move(*relative);
}

} // namespace bundra::project
