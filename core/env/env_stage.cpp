#include "core/env/env_stage.hpp"

#include "core/env/env_lib_placement.hpp"

namespace bundra::env {

std::unique_ptr<EnvStage> open_env_stage(const LocalDirectoryEnvironment& env) {
    // A refused or unusable environment directory fails the installs with their own errors.
    auto root = hold_env_root_dir(env);
    if (!root) return nullptr;
    platform::fs::remove_abandoned_stages(*root, kEnvStagePrefix);
    auto stage = platform::fs::StageDir::create(*root, kEnvStagePrefix);
    if (!stage) return nullptr;
    return std::make_unique<EnvStage>(std::move(*stage));
}

} // namespace bundra::env
