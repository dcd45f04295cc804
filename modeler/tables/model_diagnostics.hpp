#pragma once

#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/model_wrapper.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarve::tables {

// The list of the build's diagnostics that a diagnostic came from.
enum class DiagnosticStage : std::uint8_t { Parser = 0, Sema = 1, Validation = 2 };

struct DiagnosticLocation {
    // The `file` URL of the diagnostic's path.
    std::string uri;
    std::uint32_t line = 0;
    std::uint32_t col = 0;
};

// One diagnostic as plain values, holding no Python object.
struct DiagnosticRecord {
    std::string message;
    std::optional<std::string> full_message;
    std::optional<DiagnosticLocation> location;
    // Kept for records that other producers fill; never set here.
    std::optional<std::uint32_t> end_line;
    std::optional<std::uint32_t> end_col;
    bridge::DiagnosticSeverity severity = bridge::DiagnosticSeverity::Error;
};

struct ModelDiagnostic : DiagnosticRecord {
    // The canonical path of the diagnostic's file, or the file name as given when it cannot be
    // resolved.
    std::optional<std::string> path;
    DiagnosticStage stage = DiagnosticStage::Parser;
};

// What a collection does with a list it cannot read, or a diagnostic whose severity it cannot
// read: leave it out, or fail with its Python error (for a caller that must not pass what it
// could not read).
enum class UnreadableDiagnostics { Skip, Fail };

// The errors (and, when asked, the warnings) of the parser, sema and validation lists, in that
// order. Unreadable lists and severities are left out or fail as `unreadable` says; other
// unreadable parts of a diagnostic are replaced or left absent. No Python error is left pending.
pyapi::PyResult<std::vector<ModelDiagnostic>> read_model_diagnostics(bridge::DiagnosticsRef diagnostics,
                                                                    bool include_warnings,
                                                                    UnreadableDiagnostics unreadable);

// `read_model_diagnostics` leaving out what it cannot read; never fails.
std::vector<ModelDiagnostic> collect_model_diagnostics(bridge::DiagnosticsRef diagnostics, bool include_warnings);

// The same records without their path and stage.
std::vector<DiagnosticRecord> collect_diagnostic_records(bridge::DiagnosticsRef diagnostics, bool include_warnings);

} // namespace quarve::tables
