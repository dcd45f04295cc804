#pragma once

namespace bundra::project {

// Asks a project to start fetching its `.project.json` and `.meta.json` now, to be read later;
// kinds that read nothing over the network do nothing.
template <class P>
void prefetch_files(const P& project) {
    if constexpr (requires { project.prefetch_files(); }) project.prefetch_files();
}

// Starts fetching the files as `prefetch_files` does, and tells whether their requests were started
// ahead (their answers then come in unasked); kinds that read nothing over the network start none.
template <class P>
bool ask_files_ahead(const P& project) {
    if constexpr (requires { project.ask_files_ahead(); })
        return project.ask_files_ahead();
    else
        return false;
}

// Reads the files `prefetch_files` asked for when their answers are in, and tells whether nothing
// is left to wait for; kinds that read nothing over the network have nothing to wait for.
template <class P>
bool read_files_answered_ahead(const P& project) {
    if constexpr (requires { project.read_files_answered_ahead(); })
        return project.read_files_answered_ahead();
    else
        return true;
}

} // namespace bundra::project
