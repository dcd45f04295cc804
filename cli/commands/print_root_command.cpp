/*
 * Finds the enclosing project and prints its canonical root. The worker writes to a stream it is
 * given; the wrapper hands it a string stream and prints the content only after success, so a
 * failure prints no path.
 */
#include "cli/commands/print_root_command.hpp"

#include "cli/output/stdout_print.hpp"
#include "core/config/discovery.hpp"
#include "platform/fs/fs_ops.hpp"

#include <sstream>

namespace bundra::cli {

std::expected<void, platform::ErrorPtr> cli_print_root_command(std::string_view current_dir, std::ostream& out) {
    auto project = config::discover_project(current_dir);
    if (!project) return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(project.error())));
    // Discovery can succeed without finding a project, which is why the path below takes two
    // dereferences.
    if (!*project) return std::unexpected(platform::make_error<platform::MessageError>("not inside a project"));
    auto canonical = platform::fs::fs_canonicalize(**project);
    if (!canonical) return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(canonical.error())));
    out << *canonical << '\n';
    return {};
}

CliResult cli_print_root(const operations::RunContext& context) {
    std::ostringstream out;
    if (auto printed = cli_print_root_command(context.current_dir, out); !printed) return printed;
    print_stdout(out.str());
    return {};
}

} // namespace bundra::cli
