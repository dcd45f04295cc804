#pragma once

namespace bundra::py {

// Sends the package manager's log records to Python's `logging`, each to the logger named after
// its target with "::" replaced by "." (`bundra_core::commands::sync` → `bundra_core.commands.sync`),
// without terminal styles. Records up to Debug pass; Trace is dropped. Installed at most once per
// process, and only when no logger is installed yet (the first installer wins). Needs the
// interpreter lock; records may later arrive from work that released it.
void install_python_log_bridge();

} // namespace bundra::py
