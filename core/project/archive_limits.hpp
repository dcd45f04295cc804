#pragma once

#include <cstdint>

namespace bundra::project {

// How much an archive from outside may make us read or write; the defaults are build settings.
// A hostile archive chooses every size it declares, so both the declared and the actual bytes
// are checked.
struct ArchiveLimits {
    // `.project.json` and `.meta.json`, each, read into memory.
    std::uint64_t project_file_bytes = default_project_file_limit();
    // All members extracted from one archive together.
    std::uint64_t unpacked_bytes = default_unpacked_limit();

    static std::uint64_t default_project_file_limit();
    static std::uint64_t default_unpacked_limit();
};

// The bound on an archive download: what a server sends, and what an index or a lockfile declares.
std::uint64_t default_download_limit();

} // namespace bundra::project
