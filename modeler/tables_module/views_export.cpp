/*
 * Exports a model's views to CSV files and records for each view reached what became of it. The
 * file name length is checked first, then the views are enumerated and turned into rows with
 * planned names, then the available names and the selection are gathered, and last comes the loop
 * that renders and writes. `views` and `rows` run in parallel, so one index means the same view in
 * both. Errors before the loop go to the caller; inside it, an ordinary export failure is stored
 * in that view's outcome and stops the loop.
 */
#include "modeler/tables_module/views_export.hpp"

#include "modeler/tables_module/boundary_errors.hpp"
#include "modeler/tables_module/quarve_imports.hpp"
#include "modeler/tables_module/table_export.hpp"
#include "modeler/tables_module/view_rows.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "pyapi/value_extract.hpp"

#include <string>
#include <unordered_set>

namespace quarve::tables_module {
namespace {

using tables::ViewType;

// Compares enum values, so it depends on `Table`, `Matrix` and `EditableMatrix` coming first.
// `HierarchicalTable` has a higher value and gives false.
bool is_table_or_matrix(ViewType kind) { return static_cast<int>(kind) <= static_cast<int>(ViewType::EditableMatrix); }

bool is_matrix(ViewType kind) { return kind == ViewType::Matrix || kind == ViewType::EditableMatrix; }

// The texts of the selection's names, each its own `__str__`, which must give a `str`.
pyapi::PyResult<std::unordered_set<std::string>> collect_unique_strs(const std::vector<pyapi::Ref>& names) {
    std::unordered_set<std::string> texts;
    for (const pyapi::Ref& name : names) {
        auto text = bridge::call_str_method(name);
        if (!text) return std::unexpected(std::move(text.error()));
        auto extracted = pyapi::extract_text(text->get());
        if (!extracted) return std::unexpected(std::move(extracted.error()));
        texts.insert(std::move(*extracted));
    }
    return texts;
}

// A view without a name gives a null `Ref`, not an error. The two callers treat it differently:
// the available names get the empty name instead, while an outcome keeps the null.
pyapi::PyResult<pyapi::Ref> qualified_name_object(bridge::ElementRef element) {
    auto name = bridge::element_qualified_name(element);
    if (!name) return std::unexpected(std::move(name.error()));
    if (!*name) return pyapi::Ref();
    return (*name)->new_ref();
}

// Exports one selected grid view to its file: true when a file was written, false when the view
// rendered empty; a failure is the exception the caller keeps in the outcome.
pyapi::PyResult<bool> export_one_view(bridge::ModelRef model, const ViewRow& row, const std::filesystem::path& file,
                                      bool bom) {
    if (is_matrix(row.view_type)) {
        // Rendering fails with the tables error type, which is converted to a Python exception
        // here; the writer's result already has the return type and passes through.
        auto matrix = export_matrix_from_model(model, row.path);
        if (!matrix) return std::unexpected(tables_error_into_pyerr(std::move(matrix.error())));
        return write_matrix_csv_file(*matrix, file, bom);
    }
    auto text = render_table_csv_from_model(model, row.path, row.view_type == ViewType::HierarchicalTable);
    if (!text) return std::unexpected(tables_error_into_pyerr(std::move(text.error())));
    if (!*text) return false;
    auto written = write_table_csv_file(**text, file, bom);
    if (!written) return std::unexpected(std::move(written.error()));
    return true;
}

// Only errors of the export itself are kept in an outcome; an interruption, an exit request or
// anything else that is not an `Exception` goes to the caller, as an `except Exception` would let it.
bool kept_in_outcome(const pyapi::PythonError& error) { return error.is_instance_of(PyExc_Exception); }

ExportOutcome outcome_of(const ViewRow& row, pyapi::Ref qualified_name) {
    ExportOutcome outcome;
    outcome.display_name = row.display_name;
    outcome.qualified_name = std::move(qualified_name);
    outcome.view_type = row.view_type;
    return outcome;
}

} // namespace

pyapi::PyResult<ViewsExport> export_views_to_directory(bridge::ModelRef model, const std::filesystem::path& output_dir,
                                                       const std::optional<std::vector<pyapi::Ref>>& qualified_names,
                                                       bool bom, std::uint64_t max_file_name_length) {
    if (auto checked = check_csv_file_name_length(max_file_name_length); !checked)
        return std::unexpected(std::move(checked.error()));
    auto views = tables::enumerate_views(model);
    if (!views) return std::unexpected(tables_error_into_pyerr(std::move(views.error())));
    auto rows = build_view_rows(*views, static_cast<std::size_t>(max_file_name_length));
    if (!rows) return std::unexpected(std::move(rows.error()));
    // Made once, before the loops, and cloned for each anonymous table or matrix view.
    auto empty_name = new_qualified_name({});
    if (!empty_name) return std::unexpected(std::move(empty_name.error()));

    ViewsExport result;
    for (std::size_t i = 0; i < views->size(); ++i) {
        if (!is_table_or_matrix((*rows)[i].view_type)) continue;
        auto name = qualified_name_object((*views)[i].first.view());
        if (!name) return std::unexpected(std::move(name.error()));
        result.available_names.push_back(*name ? std::move(*name) : empty_name->clone());
    }
    std::optional<std::unordered_set<std::string>> selection;
    // An empty list counts as no selection, the same as an absent one: `selection` stays unset and
    // no view is skipped as `not_selected`.
    if (qualified_names && !qualified_names->empty()) {
        auto texts = collect_unique_strs(*qualified_names);
        if (!texts) return std::unexpected(std::move(texts.error()));
        selection = std::move(*texts);
    }

    for (std::size_t i = 0; i < views->size(); ++i) {
        const ViewRow& row = (*rows)[i];
        auto name = qualified_name_object((*views)[i].first.view());
        if (!name) return std::unexpected(std::move(name.error()));
        ExportOutcome outcome = outcome_of(row, std::move(*name));
        // An anonymous view is looked up as the empty text. This test comes before the one for a
        // planned name, so an unselected view of any kind reports `not_selected`. Selected names
        // that match no view cause no error here.
        if (selection && !selection->contains(row.qualified_name.value_or(std::string()))) {
            outcome.skip_reason = "not_selected";
        } else if (!row.planned_file_name) {
            outcome.skip_reason = "not_a_grid_view";
        } else {
            auto exported = export_one_view(model, row, output_dir / *row.planned_file_name, bom);
            // An error such as `KeyboardInterrupt` leaves at once and drops the outcomes gathered
            // so far, though the files already written stay on disk.
            if (!exported && !kept_in_outcome(exported.error())) return std::unexpected(std::move(exported.error()));
            if (exported && !*exported) {
                outcome.skip_reason = "empty";
            } else {
                outcome.written_file_name = row.planned_file_name;
                if (!exported) outcome.error = exported.error().exception().new_ref();
            }
            // Views after the failed one get no outcome: when the third of five fails, `outcomes`
            // holds three entries.
            if (!exported) {
                result.outcomes.push_back(std::move(outcome));
                break;
            }
        }
        result.outcomes.push_back(std::move(outcome));
    }
    return result;
}

} // namespace quarve::tables_module
