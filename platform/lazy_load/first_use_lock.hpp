#pragma once

#include <mutex>

namespace platform::lazy_load {

// The lock of the process's one-time set-ups that take a while: a library loaded on first use,
// libcurl's global set-up, the trust store. A process made by fork() while another thread held it
// would wait on it for ever, or meet a set-up half done (a library's own lock held by a thread the
// child does not have); so a fork waits until it is free, and the child finds each set-up done or
// not begun.
//
// Held only for work that waits on nothing else: never on the interpreter lock (a Python program
// forks holding it), so nothing under it logs, since a record may go to Python.
[[nodiscard]] std::unique_lock<std::mutex> hold_first_use_lock();

// Taken by the thread about to fork, and given back after the fork in the parent and the child
// (that thread is the child's). Not a pthread_atfork handler: the libraries loaded under the lock
// register fork handlers of their own as they load, which waits for a fork's handlers to end.
void take_first_use_lock_before_fork() noexcept;
void give_back_first_use_lock_after_fork() noexcept;

} // namespace platform::lazy_load
