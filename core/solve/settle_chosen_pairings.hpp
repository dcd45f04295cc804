#pragma once

#include "core/project/prefetch_files.hpp"

#include <cstddef>
#include <vector>

namespace bundra::solve {

// Settles the pairings the chosen versions `waiting` wait on, one after another: `settle` is
// given each one's place in turn and answers whether to go on. A comparison reads the version's
// files, which a lock reads in any case: they are asked a window of projects ahead (two requests
// each, within the client's room for requests ahead), so that many come in at once.
template <class Project, class Settle>
void settle_chosen_pairings(const std::vector<const Project*>& waiting, Settle&& settle) {
    constexpr std::size_t projects_ahead = 64;
    std::size_t asked = 0;
    for (std::size_t next = 0; next < waiting.size(); ++next) {
        for (; asked < waiting.size() && asked < next + projects_ahead; ++asked)
            project::prefetch_files(*waiting[asked]);
        if (!settle(next)) return;
    }
}

} // namespace bundra::solve
