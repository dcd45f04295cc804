/*
 * Decides whether a model's diagnostics allow it to be used. The diagnostics are read from Python
 * and split in one pass into blocking and non-blocking records, and one blocking record is enough
 * to refuse the model. The refusal carries the text of the whole diagnostics object, while a pass
 * hands back the non-blocking records.
 */
#include "modeler/tables_module/soundness_gate.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables_module/log_targets.hpp"
#include "platform/log/tracing.hpp"

#include <fmt/format.h>

namespace quarve::tables_module {
namespace {

namespace tracing = platform::tracing;

// All four conditions must hold: the diagnostic has a path, that path is in the exempt set, the
// stage is validation and the scope is `Project`. With an empty set the answer is false before a
// path object is built.
bool is_non_blocking(const tables::ModelDiagnostic& diagnostic, const SoundnessGateConfig& config) {
    return diagnostic.path && !config.validation_exempt_files.empty() &&
           config.validation_exempt_files.contains(std::filesystem::path(*diagnostic.path)) &&
           diagnostic.stage == tables::DiagnosticStage::Validation && config.scope == GateScope::Project;
}

} // namespace

std::string_view gate_scope_fmt(GateScope scope) {
    switch (scope) {
    case GateScope::Project: return "project";
    case GateScope::External: return "external";
    // `All` leaves the switch and shares the final return, which also gives every path through the
    // function a value.
    case GateScope::All: break;
    }
    return "all";
}

tables::TablesResult<GatePartition> partition_gate_diagnostics(bridge::DiagnosticsRef diagnostics,
                                                               const SoundnessGateConfig& config) {
    // A list or diagnostic the gate cannot read fails it: it never passes a model it could not read.
    auto collected = tables::read_model_diagnostics(diagnostics, true, tables::UnreadableDiagnostics::Fail);
    if (!collected) return std::unexpected(tables::TablesError(std::move(collected.error())));
    GatePartition partition;
    for (tables::ModelDiagnostic& diagnostic : *collected) {
        // Decided before the move below, which may empty fields the test reads.
        bool non_blocking = is_non_blocking(diagnostic, config);
        // Only the `DiagnosticRecord` base is moved out; the members that `ModelDiagnostic` adds
        // are dropped.
        tables::DiagnosticRecord record = std::move(static_cast<tables::DiagnosticRecord&>(diagnostic));
        (non_blocking ? partition.non_blocking : partition.blocking).push_back(std::move(record));
    }
    return partition;
}

tables::TablesResult<std::vector<tables::DiagnosticRecord>> check_soundness_gate(bridge::DiagnosticsRef diagnostics,
                                                                                 const SoundnessGateConfig& config) {
    auto partitioned = partition_gate_diagnostics(diagnostics, config);
    if (!partitioned) return std::unexpected(std::move(partitioned.error()));
    GatePartition& partition = *partitioned;
    if (partition.blocking.empty()) return std::move(partition.non_blocking);
    // The text is taken from the whole object, so it also lists non-blocking diagnostics. If it
    // cannot be produced, that error is returned in place of `ModelHasErrors`.
    auto text = bridge::object_str(diagnostics.object());
    if (!text) return std::unexpected(tables::TablesError(std::move(text.error())));
    if (tracing::enabled(tracing::Level::Warn, log_targets::soundness)) {
        tracing::emit(
            {tracing::Level::Warn,
             std::string(log_targets::soundness),
             fmt::format("model failed tiered soundness gate ({} blocking, {} non-blocking, tier {}); "
                         "diagnostics:\n{}",
                         partition.blocking.size(), partition.non_blocking.size(), gate_scope_fmt(config.scope), *text),
             {}});
    }
    // The text is moved only here, after the event above has formatted it.
    return std::unexpected(tables::TablesError(tables::TablesError::ModelHasErrors{std::move(*text)}));
}

} // namespace quarve::tables_module
