/*
 * Flattens a model's parser, sema and validation diagnostics into one list of plain records. Each
 * diagnostic is first judged by its severity, and only kept ones have their message, path and
 * location read. `UnreadableDiagnostics` decides whether an unreadable list or severity is skipped
 * or fails the call; the other attributes fall back or stay empty in either mode.
 */
#include "modeler/tables/model_diagnostics.hpp"

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/url/file_url.hpp"

#include <limits>

namespace quarve::tables {
namespace {

struct StageList {
    const char* attribute;
    DiagnosticStage stage;
};
// The order here is the order of the result: parser records first, then sema, then validation.
constexpr StageList stage_lists[] = {
    {"parser", DiagnosticStage::Parser}, {"sema", DiagnosticStage::Sema}, {"validation", DiagnosticStage::Validation}};

// The attribute converted by `convert`; nothing when reading or converting fails (the Python
// error is dropped).
template <class T>
std::optional<T> attribute_as(pyapi::Borrowed object, const char* attribute,
                              pyapi::PyResult<T> (*convert)(pyapi::Borrowed)) {
    auto value = bridge::py_getattr(object, attribute);
    if (!value) return std::nullopt;
    auto converted = convert(*value);
    if (!converted) return std::nullopt;
    return std::move(*converted);
}

// A list that cannot be read contributes nothing, or fails.
pyapi::PyResult<std::vector<bridge::DiagnosticMessage>> read_list(bridge::DiagnosticsRef diagnostics,
                                                                  const char* attribute,
                                                                  UnreadableDiagnostics unreadable) {
    auto value = bridge::py_getattr(diagnostics.object(), attribute);
    auto list = value ? bridge::diagnostic_message_vec_from_sequence(*value)
                      : std::unexpected(std::move(value.error()));
    // Under Skip the error is replaced by an empty list, so the remaining stages are still read.
    if (!list && unreadable == UnreadableDiagnostics::Skip) return std::vector<bridge::DiagnosticMessage>();
    return list;
}

// The diagnostic's severity; nothing (skip it) or a failure when it cannot be read.
pyapi::PyResult<std::optional<bridge::DiagnosticSeverity>> severity_of(pyapi::Borrowed diagnostic,
                                                                      UnreadableDiagnostics unreadable) {
    auto value = bridge::py_getattr(diagnostic, "severity");
    auto severity = value ? bridge::diagnostic_severity_from_py(*value) : std::unexpected(std::move(value.error()));
    // The result has two layers: an error fails the whole read, while a success holding nothing
    // tells the caller to pass over this one diagnostic.
    if (severity) return *severity;
    if (unreadable == UnreadableDiagnostics::Skip) return std::nullopt;
    return std::unexpected(std::move(severity.error()));
}

std::optional<std::string> text_attribute(pyapi::Borrowed object, const char* attribute) {
    return attribute_as(object, attribute, &bridge::to_text);
}

// Tries the message attribute, then the object's `str()`, then a fixed text, so a kept diagnostic
// is not lost because its text cannot be read.
std::string message_of(pyapi::Borrowed diagnostic) {
    if (auto message = text_attribute(diagnostic, "message")) return std::move(*message);
    if (auto text = bridge::object_str(diagnostic)) return std::move(*text);
    return "diagnostic message unavailable (read failure)";
}

// The file's canonical path, or the name as given when the file system cannot resolve it.
std::optional<std::string> path_of(pyapi::Borrowed diagnostic) {
    auto filename = text_attribute(diagnostic, "filename");
    // An empty name counts as no file, which leaves the record without a location as well.
    if (!filename || filename->empty()) return std::nullopt;
    auto canonical = platform::fs::fs_canonicalize(*filename);
    if (!canonical) return filename;
    return std::move(*canonical);
}

// A position outside the unsigned 32-bit range reads as 0.
std::optional<std::uint32_t> position_attribute(pyapi::Borrowed diagnostic, const char* attribute) {
    auto number = attribute_as(diagnostic, attribute, &bridge::to_int64);
    if (!number) return std::nullopt;
    // 4294967295 is kept, while -1 and 4294967296 become 0. That differs from an unreadable
    // number, which gives nothing and so drops the location.
    if (*number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(*number);
}

// A location needs the URL, the line and the column; if one is missing, there is none. Line and
// column are passed on as read, without shifting their base.
std::optional<DiagnosticLocation> location_of(pyapi::Borrowed diagnostic, const std::string& path) {
    auto url = platform::url::url_from_file_path(path);
    if (!url) return std::nullopt;
    auto line = position_attribute(diagnostic, "line");
    if (!line) return std::nullopt;
    auto col = position_attribute(diagnostic, "col");
    if (!col) return std::nullopt;
    return DiagnosticLocation{url->href(), *line, *col};
}

} // namespace

pyapi::PyResult<std::vector<ModelDiagnostic>> read_model_diagnostics(bridge::DiagnosticsRef diagnostics,
                                                                    bool include_warnings,
                                                                    UnreadableDiagnostics unreadable) {
    // All three lists are read before any diagnostic is.
    std::vector<bridge::DiagnosticMessage> lists[std::size(stage_lists)];
    for (std::size_t i = 0; i < std::size(stage_lists); ++i) {
        auto list = read_list(diagnostics, stage_lists[i].attribute, unreadable);
        if (!list) return std::unexpected(std::move(list.error()));
        lists[i] = std::move(*list);
    }

    std::vector<ModelDiagnostic> records;
    for (std::size_t i = 0; i < std::size(stage_lists); ++i) {
        for (const bridge::DiagnosticMessage& diagnostic : lists[i]) {
            pyapi::Borrowed object = diagnostic.object();
            auto severity = severity_of(object, unreadable);
            // When unreadable parts are not skipped, one bad severity discards the records
            // gathered so far.
            if (!severity) return std::unexpected(std::move(severity.error()));
            if (!*severity) continue;
            // Errors are kept regardless of `include_warnings`; a severity other than Error or
            // Warning is dropped in both cases.
            bool kept = **severity == bridge::DiagnosticSeverity::Error ||
                        (include_warnings && **severity == bridge::DiagnosticSeverity::Warning);
            if (!kept) continue;
            ModelDiagnostic record;
            record.severity = **severity;
            record.stage = stage_lists[i].stage;
            record.message = message_of(object);
            record.full_message = text_attribute(object, "full_message");
            record.path = path_of(object);
            // Uses the path already resolved for the record, so the URL and `path` name the same
            // file.
            if (record.path) record.location = location_of(object, *record.path);
            records.push_back(std::move(record));
        }
    }
    return records;
}

std::vector<ModelDiagnostic> collect_model_diagnostics(bridge::DiagnosticsRef diagnostics, bool include_warnings) {
    // The result is dereferenced without a check because Skip rules out both failures
    // `read_model_diagnostics` can return, a list's and a severity's. A new failure path there
    // would need handling here.
    return std::move(*read_model_diagnostics(diagnostics, include_warnings, UnreadableDiagnostics::Skip));
}

std::vector<DiagnosticRecord> collect_diagnostic_records(bridge::DiagnosticsRef diagnostics, bool include_warnings) {
    std::vector<ModelDiagnostic> collected = collect_model_diagnostics(diagnostics, include_warnings);
    std::vector<DiagnosticRecord> records;
    records.reserve(collected.size());
    // Moves out just the DiagnosticRecord part of each diagnostic; what ModelDiagnostic adds goes
    // away with `collected`. Order and count stay the same.
    for (ModelDiagnostic& diagnostic : collected)
        records.push_back(std::move(static_cast<DiagnosticRecord&>(diagnostic)));
    return records;
}

} // namespace quarve::tables
