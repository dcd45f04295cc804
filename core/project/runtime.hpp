#pragma once

#include <memory>

namespace bundra::project {

// The runtime of one top-level operation (a command-line run, one Python call). Everything runs
// on the calling thread, so it schedules nothing; it exists so that readers made during the
// operation share one lifetime: every adapter and blocking reader keeps a share, and what the
// runtime owns goes away with the last share.
class Runtime {
public:
    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
};

using RuntimeHandle = std::shared_ptr<Runtime>;

inline RuntimeHandle make_runtime() { return std::make_shared<Runtime>(); }

} // namespace bundra::project
