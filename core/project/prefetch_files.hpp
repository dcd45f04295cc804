#pragma once

namespace bundra::project {

// Asks a project to start fetching its `.project.json` and `.meta.json` now, to be read later;
// kinds that read nothing over the network do nothing.
template <class P>
void prefetch_files(const P& project) {
    if constexpr (requires { project.prefetch_files(); }) project.prefetch_files();
}

} // namespace bundra::project
