#pragma once

#include "core/env/env_put_project.hpp"
#include "core/model/install_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::env {

// One install into the environment: the identifier and version its entry takes, the checksum the
// entry records as given, and what it may meet there. `allow_overwrite` admits the same version
// again, `allow_multiple` another version beside the installed ones.
struct EnvInstallRequest {
    std::string iri;
    std::string_view version;
    std::optional<EnvProjectChecksum> checksum;
    bool allow_overwrite = false;
    bool allow_multiple = false;
};

// Whether the request may be installed beside what the environment holds. An IRI counts as
// installed only where it is an entry's first identifier; its versions are looked for among all
// identifiers. With both allowances set nothing is checked.
std::expected<void, model::InstallError> env_install_admission(const LocalDirectoryEnvironment& env,
                                                               const EnvInstallRequest& request);

// "  Installing `{iri}` {version}", at Info.
void log_install_progress(std::string_view iri, std::string_view version);

inline const LocalDirectoryEnvironment& env_of(const LocalDirectoryEnvironment& env) { return env; }
inline const LocalDirectoryEnvironment& env_of(const EnvManifestStage& stage) { return stage.env(); }

// Installs a project of any kind into the environment (`target`: the environment, or a stage
// of it that the caller commits): the admission check, the progress line, then
// `env_put_project`, whose failure comes back as `Installation`.
template <CopySource P, class Target>
std::expected<void, model::InstallError> env_install_project(EnvInstallRequest request, const P& project,
                                                             Target& target) {
    if (auto admitted = env_install_admission(env_of(target), request); !admitted) return admitted;
    log_install_progress(request.iri, request.version);
    if (auto put = env_put_project(target, {request.iri, request.version, std::move(request.checksum)}, project); !put)
        return std::unexpected(model::InstallError(model::InstallError::Installation{std::move(put.error())}));
    return {};
}

} // namespace bundra::env
