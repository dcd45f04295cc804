#pragma once

#include "modeler/tables/matrix_assembly.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables_module/session_model.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables_module {

// The session's table path: the model for `paths`, the strict soundness gate, then the flat or
// hierarchical renderer; the CSV text, or nothing when the view has no rows or columns. Needs
// the session's lock and the interpreter lock.
tables::TablesResult<std::optional<std::string>> session_render_table(SessionState& state,
                                                                      const std::vector<std::filesystem::path>& paths,
                                                                      std::string_view view_path, bool hierarchical);

// The session's matrix path: model, gate, then the matrix of the view, assembled once per view
// path and model.
tables::TablesResult<tables::RenderedMatrix> session_export_matrix(SessionState& state,
                                                                   const std::vector<std::filesystem::path>& paths,
                                                                   std::string_view view_path);

} // namespace quarve::tables_module
