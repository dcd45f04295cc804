#pragma once

namespace pyapi {

// A host may fork (`os.fork`, a pool that forks its workers) while another of its threads is in a
// call of ours. The fork waits for the one-time set-up under way, if any (platform/lazy_load's
// first-use lock), in the interpreter's own fork hooks (`os.register_at_fork`): they run with the
// interpreter lock held, which nothing under that lock waits for, and before the process's fork
// handlers, which a library loading under it may be waiting to add to.
//
// Registers the hooks, once per interpreter; each module's execution step asks (module_exec.hpp),
// so they are in place before the first call. Needs the interpreter lock; leaves no exception set.
void watch_host_forks() noexcept;

} // namespace pyapi
