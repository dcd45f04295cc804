#pragma once

#include <string_view>

namespace bundra::env {

// Warns when a directory `bundra_env` (the environment's older name) lies beside the
// environment directory `root`. It never fails; an environment directory at the file-system
// root has nothing beside it to look at.
void warn_obsolete_env_dir(std::string_view root);

} // namespace bundra::env
