#pragma once

namespace platform::lazy_load {

// Function-local statics are made under the C++ runtime's guard. A child forked while another
// thread of the parent was making one would wait on that guard for ever, the maker being the
// parent's alone. The module counts every such making (its link wraps the runtime's guard
// functions: static_making_wraps.cpp), and a fork waits until none is under way, new ones waiting
// for the fork. Bounded: a making that waits on something the forking thread holds cannot hold
// the fork for good.
void wait_for_static_makings_before_fork() noexcept;
void let_static_makings_go_on_after_fork(bool in_child) noexcept;

// The wrapped guard functions' side: a making begins (after any fork waiting to go first) and ends.
void static_making_begins() noexcept;
void static_making_ends() noexcept;

} // namespace platform::lazy_load
