#pragma once

#include "core/operations/build/kpar_compression.hpp"

namespace bundra::operations {

// What the user chose about an archive build, as the command line's options and the Python
// function give it.
struct KparBuildOptions {
    KparCompression compression = KparCompression::Deflated;
    // Build even when a usage names a local path (it is then only warned about).
    bool allow_path_usage = false;
    // Rebuild `.meta.json`'s symbol index from the sources, rather than keep the one there.
    bool update_index = true;
    friend bool operator==(const KparBuildOptions&, const KparBuildOptions&) = default;
};

} // namespace bundra::operations
