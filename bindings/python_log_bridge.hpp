#pragma once

namespace bundra::py {

// Sends the package manager's log records to Python's `logging`, each to the logger named after
// its target with "::" replaced by "." (`bundra_core::commands::sync` → `bundra_core.commands.sync`),
// without terminal styles, and only records that logger takes (its `isEnabledFor`); Trace is
// dropped. A logger's exception stops the call whose record it handled, which raises it, and no
// other. Installed at most once per process, and only when no logger is installed yet (the first
// installer wins). Needs the interpreter lock; records may later arrive from work that released it.
void install_python_log_bridge();

// A call begins: the bridge, when it is installed, asks each target's Python level afresh (once,
// at the target's first record), so that a level set since the last call takes effect.
// `install_python_log_bridge` does it too.
void refresh_python_log_levels();

} // namespace bundra::py
