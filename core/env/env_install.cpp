/*
 * Decides from the manifest alone whether an install may go ahead, and logs its progress line.
 * Admission changes nothing, so a refusal leaves the environment as it was.
 */
#include "core/env/env_install.hpp"

#include "core/env/env_entry_queries.hpp"
#include "core/env/log_targets.hpp"
#include "platform/log/progress.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace bundra::env {
namespace {

using model::InstallError;

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

} // namespace

std::expected<void, InstallError> env_install_admission(const LocalDirectoryEnvironment& env,
                                                        const EnvInstallRequest& request) {
    const std::string& iri = request.iri;
    if (request.allow_overwrite && request.allow_multiple) return {};
    // An IRI carried only as a later identifier ends here as not installed.
    if (!contains(env_installed_iris(env), iri)) return {};
    if (!request.allow_overwrite && !request.allow_multiple)
        return std::unexpected(InstallError(InstallError::AlreadyInstalled{iri}));
    // Exactly one allowance is set from here on. With 1.0 installed, a request for 1.0 needs
    // `allow_overwrite` and one for 2.0 needs `allow_multiple`.
    if (contains(env_iri_versions(env.manifest.project, iri), request.version)) {
        if (!request.allow_overwrite)
            return std::unexpected(
                InstallError(InstallError::AlreadyInstalledVersion{iri, std::string(request.version)}));
        return {};
    }
    if (!request.allow_multiple)
        return std::unexpected(InstallError(InstallError::AlreadyInstalledUnknownVersion{iri}));
    return {};
}

void log_install_progress(std::string_view iri, std::string_view version) {
    platform::log::log_progress(log_targets::install, "Installing", fmt::format("`{}` {}", iri, version));
}

} // namespace bundra::env
