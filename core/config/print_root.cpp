/*
 * Looks up the nearest project directory, resolves it and prints the result. Nothing goes to `out`
 * until both steps have succeeded, so a failure leaves no partial output.
 */
#include "core/config/print_root.hpp"

#include "core/config/discovery.hpp"

#include "platform/fs/fs_ops.hpp"

namespace bundra::config {

std::expected<void, platform::ErrorPtr> cli_print_root_command(std::string_view current_dir, std::ostream& out) {
    auto project = discover_project(current_dir);
    if (!project) return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(project.error())));
    // Here the search itself worked but found no project, so there is no file system error to pass
    // on.
    if (!*project) return std::unexpected(platform::make_error<platform::MessageError>("not inside a project"));
    auto canonical = platform::fs::fs_canonicalize(**project);
    if (!canonical) return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(canonical.error())));
    out << *canonical << '\n';
    return {};
}

} // namespace bundra::config
