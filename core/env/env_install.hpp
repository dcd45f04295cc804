#pragma once

#include "core/env/env_put_project.hpp"
#include "core/model/install_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::env {

// Whether `iri` may be installed in `version` beside what the environment holds. An IRI counts
// as installed only where it is an entry's first identifier; its versions are looked for among
// all identifiers. `allow_overwrite` admits the same version again, `allow_multiple` another
// version beside the installed ones; with both set nothing is checked.
std::expected<void, model::InstallError> env_install_admission(const LocalDirectoryEnvironment& env,
                                                               std::string_view iri, std::string_view version,
                                                               bool allow_overwrite, bool allow_multiple);

// "  Installing `{iri}` {version}", at Info.
void log_install_progress(std::string_view iri, std::string_view version);

inline const LocalDirectoryEnvironment& env_of(const LocalDirectoryEnvironment& env) { return env; }
inline const LocalDirectoryEnvironment& env_of(const EnvManifestStage& stage) { return stage.env(); }

// Installs a project of any kind into the environment (`target`: the environment, or a stage
// of it that the caller commits): the admission check, the progress line, then
// `env_put_project`, whose failure comes back as `Installation`. The checksum is recorded with
// the entry as given.
template <CopySource P, class Target>
std::expected<void, model::InstallError>
env_install_project(std::string iri, std::string_view version, const P& project,
                    std::optional<EnvProjectChecksum> checksum, Target& target, bool allow_overwrite,
                    bool allow_multiple) {
    if (auto admitted = env_install_admission(env_of(target), iri, version, allow_overwrite, allow_multiple); !admitted)
        return admitted;
    log_install_progress(iri, version);
    if (auto put = env_put_project(target, iri, version, std::move(checksum), project); !put)
        return std::unexpected(model::InstallError(model::InstallError::Installation{std::move(put.error())}));
    return {};
}

} // namespace bundra::env
