#pragma once

#include "pyapi/interpreter_generation.hpp"

#include <atomic>
#include <type_traits>
#include <utility>

namespace pyapi {

// A value kept for the main interpreter the process runs, made on first use. Once an embedder has
// finalized that interpreter and started another (`interpreter_generation`), the value is no
// longer seen and the next use makes one for the new interpreter. The value of an ended
// interpreter is let go of, never destroyed: the Python objects it holds went with their
// interpreter, so releasing them would touch freed memory, and a thread of ours held at that
// interpreter's end may still use it. Safe from any thread; meant for static storage, where it
// needs no destructor at exit.
template <class T>
class InterpreterKept {
public:
    constexpr InterpreterKept() = default;
    InterpreterKept(const InterpreterKept&) = delete;
    InterpreterKept& operator=(const InterpreterKept&) = delete;

    // The value kept for the interpreter the process runs now, or null.
    T* current() const noexcept {
        Kept* kept = kept_.load(std::memory_order_acquire);
        return kept != nullptr && kept->generation == interpreter_generation() ? &kept->value : nullptr;
    }

    // The value kept for the interpreter the process runs now, made by `make()` when there is none.
    // Two threads that find none at once make one each; the second to finish has its own
    // destroyed and gets the first's, so a value that owns anything is made under a lock of the
    // caller's (the interpreter lock, say).
    template <class Make>
    T& current_or_make(Make&& make) {
        if (T* kept = current()) return *kept;
        const unsigned generation = interpreter_generation();
        auto* fresh = new Kept(generation, std::forward<Make>(make));
        Kept* seen = kept_.load(std::memory_order_acquire);
        for (;;) {
            if (seen != nullptr && seen->generation == generation) {
                delete fresh;
                return seen->value;
            }
            if (kept_.compare_exchange_weak(seen, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
                return fresh->value;
        }
    }

    T& current_or_make()
        requires std::is_default_constructible_v<T>
    {
        return current_or_make([] { return T(); });
    }

private:
    struct Kept {
        template <class Make>
        Kept(unsigned of, Make&& make) : generation(of), value(std::forward<Make>(make)()) {}
        const unsigned generation;
        T value;
    };
    std::atomic<Kept*> kept_{nullptr};
};

} // namespace pyapi
