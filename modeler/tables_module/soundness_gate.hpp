#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/model_diagnostics.hpp"
#include "modeler/tables/tables_result.hpp"

#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quarve::tables_module {

enum class GateScope { Project, External, All };

struct PathHash {
    std::size_t operator()(const std::filesystem::path& path) const noexcept { return std::filesystem::hash_value(path); }
};

struct SoundnessGateConfig {
    // Files whose validation diagnostics do not block under the scope `Project`.
    std::unordered_set<std::filesystem::path, PathHash> validation_exempt_files;
    GateScope scope = GateScope::Project;
};

// "project", "external", "all".
std::string_view gate_scope_fmt(GateScope scope);

struct GatePartition {
    std::vector<tables::DiagnosticRecord> blocking;
    std::vector<tables::DiagnosticRecord> non_blocking;
};

// The model's errors and warnings, split: only a validation diagnostic of an exempt file under
// the scope `Project` does not block. Each list keeps the order the diagnostics were collected in.
// A list or a diagnostic's severity that cannot be read fails with its Python error.
tables::TablesResult<GatePartition> partition_gate_diagnostics(bridge::DiagnosticsRef diagnostics,
                                                               const SoundnessGateConfig& config);

// The non-blocking diagnostics, or `ModelHasErrors` with the diagnostics' own text when any
// diagnostic blocks (and a warning event saying how many), or the Python error of a list or
// diagnostic that could not be read.
tables::TablesResult<std::vector<tables::DiagnosticRecord>> check_soundness_gate(bridge::DiagnosticsRef diagnostics,
                                                                                 const SoundnessGateConfig& config);

} // namespace quarve::tables_module
