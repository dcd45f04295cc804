#pragma once

#include <sys/types.h>

namespace platform::process {

// Kills `root` and every process below it: a program's own helpers go with it (git's remote
// helper, not git itself, holds the connection to the server). Each is stopped before its
// children are listed, so that none starts another meanwhile; all are killed once listed. Reaps
// none of them. Below `root` only where the system lists children (`/proc/…/children`).
void kill_process_tree(pid_t root);

} // namespace platform::process
