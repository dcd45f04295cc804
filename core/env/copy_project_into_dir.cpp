/*
 * Supplies the parts of the project copy that do not depend on the project's type: the refusal
 * text for missing records, the debug records for skipped files, and the licence file paths.
 */
#include "core/env/copy_project_into_dir.hpp"

#include "core/env/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/spdx/expression.hpp"

#include <fmt/format.h>

namespace bundra::env::detail {
// The views refer to string literals, so they stay valid after the call.
std::optional<std::string_view> incomplete_project_text(bool has_info, bool has_meta) {
    if (!has_info && !has_meta) return "missing `.project.json` and `.meta.json`";
    if (!has_info) return "missing `.project.json`";
    if (!has_meta) return "missing `.meta.json`";
    return std::nullopt;
}

void log_unreadable_project_file(std::string_view path, const platform::Error& error) {
    using platform::log::Level;
    // Checked first so that the message and cause texts are not built when debug records are off.
    if (!platform::log::enabled(Level::Debug, log_targets::utils)) return;
    platform::log::debug(log_targets::utils, "failed to read `{}` from a project: {}", path, error.message());
    for (const std::string& cause : platform::shown_cause_texts(error))
        platform::log::debug(log_targets::utils, "  caused by: {}", cause);
}

// `MIT OR Apache-2.0` gives `LICENSES/MIT.txt` and `LICENSES/Apache-2.0.txt`. Whether those files
// exist is not checked here.
std::vector<std::string> license_text_paths(std::string_view license) {
    auto expression = platform::spdx::Expression::parse(license);
    if (!expression) {
        platform::log::debug(log_targets::utils, "project's license `{}` is not a valid SPDX license expression:\n{}",
                             license, expression.error().message());
        return {};
    }
    std::vector<std::string> paths;
    for (const auto& name : expression->license_names())
        paths.push_back(fmt::format("LICENSES/{}.txt", name));
    return paths;
}

} // namespace bundra::env::detail
