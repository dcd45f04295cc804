/*
 * Turns a session's source paths into table text or an assembled matrix. Both entry points first
 * get the current model from the session state and put it through the gate, so a blocked model
 * yields an error before any rendering. Tables are rendered anew on each call, while matrices are
 * kept in the state by view path.
 */
#include "modeler/tables_module/session_render_paths.hpp"

#include "modeler/tables_module/soundness_gate.hpp"
#include "modeler/tables_module/table_export.hpp"

namespace quarve::tables_module {
namespace {

// The model for `paths`, refused when the gate blocks its diagnostics (every error and warning
// under the session's configuration). The gate runs on every call, re-used model or not.
tables::TablesResult<SessionModel*> gated_session_model(SessionState& state,
                                                        const std::vector<std::filesystem::path>& paths) {
    auto model = acquire_session_model(state, paths);
    if (!model) return model;
    auto gate = check_soundness_gate((*model)->model_diagnostics.view(), SoundnessGateConfig{});
    if (!gate) return std::unexpected(std::move(gate.error()));
    // The pointer leads into the session state, so it may be used only while the session's lock is
    // held and before the next acquire.
    return model;
}

} // namespace

tables::TablesResult<std::optional<std::string>> session_render_table(SessionState& state,
                                                                      const std::vector<std::filesystem::path>& paths,
                                                                      std::string_view view_path, bool hierarchical) {
    auto model = gated_session_model(state, paths);
    if (!model) return std::unexpected(std::move(model.error()));
    return render_table_csv_from_model((*model)->model.view(), view_path, hierarchical);
}

tables::TablesResult<tables::RenderedMatrix> session_export_matrix(SessionState& state,
                                                                   const std::vector<std::filesystem::path>& paths,
                                                                   std::string_view view_path) {
    auto model = gated_session_model(state, paths);
    if (!model) return std::unexpected(std::move(model.error()));
    // The lookup must follow the acquire, because a rebuild empties this cache; asked earlier, it
    // could return a matrix of the previous model.
    if (auto cached = state.matrix_renders.lookup(view_path)) return std::move(*cached);
    auto matrix = export_matrix_from_model((*model)->model.view(), view_path);
    if (!matrix) return matrix;
    // Only a successful matrix is stored, so a failed view is tried again on the next call.
    state.matrix_renders.store(std::string(view_path), *matrix);
    return matrix;
}

} // namespace quarve::tables_module
