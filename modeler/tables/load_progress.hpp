#pragma once

#include "modeler/tables/tables_result.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quarve::tables {

// What a front end shares with a running matrix load so it can cancel it from another thread.
struct LoadCancellation {
    std::atomic<bool> cancelled{false};
};

// Progress of one long matrix load; the load sets the stage and total and advances the counter
// at fixed check points, where it also looks at the cancellation flag.
struct LoadProgress {
    std::shared_ptr<const LoadCancellation> shared = std::make_shared<LoadCancellation>();
    std::atomic<std::uint32_t> stage{0};
    std::atomic<std::uint32_t> processed{0};
    std::atomic<std::uint32_t> total{0};

    void begin_stage(std::uint32_t next_stage, std::uint32_t stage_total) {
        stage.store(next_stage);
        total.store(stage_total);
        processed.store(0);
    }
};

// Counts one step and fails with `LoadAborted` once the load was cancelled; nothing without a
// handle.
inline TablesResult<void> load_check_point(LoadProgress* progress) {
    if (progress == nullptr) return {};
    progress->processed.fetch_add(1);
    if (progress->shared->cancelled.load()) return std::unexpected(TablesError(TablesError::LoadAborted{}));
    return {};
}

} // namespace quarve::tables
