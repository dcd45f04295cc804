#pragma once

#include "core/project/prefetch_files.hpp"
#include "core/resolve/open_pairing.hpp"

#include <cstddef>
#include <vector>

namespace bundra::solve {

// Compares each chosen index version still waiting on an installed copy of its version with that
// copy, so that the projects handed back are what a stream compared at once would have given.
// The comparison reads the version's files, which a lock reads in any case: they are asked a
// window of projects ahead (two requests each, within the client's room for requests ahead),
// so that many come in at once.
template <class Solved>
void settle_chosen_pairings(Solved& solved) {
    constexpr std::size_t projects_ahead = 64;
    std::vector<typename Solved::mapped_type*> waiting;
    for (auto& [id, project] : solved)
        if (resolve::open_pairing_of(project).pairing != nullptr) waiting.push_back(&project);
    std::size_t asked = 0;
    for (std::size_t next = 0; next < waiting.size(); ++next) {
        for (; asked < waiting.size() && asked < next + projects_ahead; ++asked)
            project::prefetch_files(*waiting[asked]);
        resolve::settle_pairing(*waiting[next]);
    }
}

} // namespace bundra::solve
