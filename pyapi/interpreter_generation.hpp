#pragma once

namespace pyapi {

// Which main interpreter the process runs. An embedder may finalize Python and start it again in
// one process; what the library kept of the interpreter before (its objects, its end, its calls)
// is not the new one's. Each keeper notes the generation it was filled in and begins afresh in a
// later one. Safe without the interpreter lock.
unsigned interpreter_generation() noexcept;

// The modules' execution step, with the lock held: a main interpreter that no module of ours was
// executed in yet begins a new generation (the first one too). Sub-interpreters share the main
// interpreter's. Leaves no exception set.
void note_interpreter() noexcept;

} // namespace pyapi
