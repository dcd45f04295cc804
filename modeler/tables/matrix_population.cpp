/*
 * Chooses between the editable and the read-only matrix build for a view path. The library's view
 * definitions are looked up first, because the choice tests the view's type against one of them.
 */
#include "modeler/tables/matrix_population.hpp"

#include "modeler/tables/editable_matrix.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/view_definitions.hpp"

namespace quarve::tables {

TablesResult<PopulatedMatrix> populate_matrix(bridge::ModelRef model, std::string_view view_path,
                                              LoadProgress* progress) {
    QUARVE_TABLES_TRY(definitions, find_view_definitions(model));
    if (!definitions) return std::unexpected(TablesError::internal("QuarveViews standard library not found"));
    QUARVE_TABLES_TRY(found, find_view_by_path(model, view_path));
    // A missing view is reported with its path, unlike the missing library above, which is an
    // internal error.
    if (!found) return std::unexpected(TablesError(TablesError::ViewNotFound{std::string(view_path)}));
    bridge::TypeRef type = found->view();
    QUARVE_TABLES_TRY(editable, type_specializes(type, definitions->editable_matrix_view.view()));
    if (editable) return build_editable_matrix(model, *definitions, view_path, progress);
    QUARVE_TABLES_TRY(matrix, build_read_only_matrix(model, *definitions, view_path, progress));
    // The read-only build yields just the matrix, so the second member stays empty.
    return PopulatedMatrix{std::move(matrix), std::nullopt};
}

} // namespace quarve::tables
