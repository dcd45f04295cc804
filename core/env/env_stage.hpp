#pragma once

#include "core/env/local_directory_env.hpp"
#include "platform/fs/stage_dir.hpp"
#include "platform/fs/temp_dir.hpp"

#include <memory>
#include <optional>
#include <string>

namespace bundra::env {

// Where a sync or an install stages its work: a locked directory named `.stage-` and six
// characters in the environment directory, on the file system of `lib`, so that a copy is put in
// place by a rename. While the value lives, the temporary directories its thread makes (copies,
// downloads, opened archives) go into it, and it is removed with them when the value goes; a
// killed process leaves nothing in the system's temporary directory, and the stages killed
// processes left are removed when the next one opens its own. The directory is made when the
// thread first asks for a temporary one: a sync with nothing to install makes none. The temporary
// directories are made through the stage's own descriptor (`/proc/self/fd/N`, where the system
// has it), so a name above or at the stage swapped for a link meanwhile cannot lead them elsewhere.
class EnvStage {
public:
    EnvStage(platform::fs::HeldDir parent, std::string prefix);
    EnvStage(const EnvStage&) = delete;
    EnvStage& operator=(const EnvStage&) = delete;

private:
    // The stage's path as temporary directories reach it, made now; empty when it cannot be made.
    std::string made_path();

    platform::fs::HeldDir parent_;
    std::string prefix_;
    std::optional<platform::fs::StageDir> dir_;
    platform::fs::TempDirArea area_; // after the stage: the area ends before the stage goes
};

// The stage of `env`, made through its held directory (`env.held`, else held afresh) after
// removing abandoned stages there. None (temporary directories then stay in the system's, as the
// work fails or succeeds as it would have) when the environment directory leads outside the
// project's write roots; the same when it cannot take a stage once one is needed.
std::unique_ptr<EnvStage> open_env_stage(const LocalDirectoryEnvironment& env);

// The stage of work done for the environment to be made at `env_path` before it exists (a sync's
// installs begun during its lock): beside it, named after it (`.bundra.stage-` and six letters
// or digits for `.bundra`), after removing abandoned ones of that name. None when the directory
// there cannot be held. Opening the environment's own stage later removes abandoned ones too.
std::unique_ptr<EnvStage> open_stage_beside_new_env(std::string_view env_path);

// The name of an environment stage is this and six letters or digits.
inline constexpr std::string_view kEnvStagePrefix = ".stage-";

} // namespace bundra::env
