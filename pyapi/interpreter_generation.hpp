#pragma once

namespace pyapi {

// Which main interpreter the process runs. An embedder may finalize Python and start it again in
// one process; what the library kept of the interpreter before (its objects, its end, its calls)
// is not the new one's. What is kept notes the generation it was made in and is made afresh in a
// later one (`InterpreterKept`). Safe without the interpreter lock.
unsigned interpreter_generation() noexcept;

// The modules' execution step, with the lock held: a main interpreter that no module of ours was
// executed in yet begins a new generation (the first one too). A subinterpreter begins none (it is
// refused, subinterpreter_refusal.hpp). Leaves no exception set.
void note_interpreter() noexcept;

} // namespace pyapi
