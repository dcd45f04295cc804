// Every log target of the product, one row per constant of a folder's log_targets.hpp. Users name
// these strings in BUNDRA_LOG and the Python log bridge turns them into logger names, so a changed
// or lost target must fail here, not in a user's filter.
#include "bindings/log_targets.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/run/log_targets.hpp"
#include "core/auth/log_targets.hpp"
#include "core/config/log_targets.hpp"
#include "core/env/log_targets.hpp"
#include "core/index/log_targets.hpp"
#include "core/lock/log_targets.hpp"
#include "core/model/log_targets.hpp"
#include "core/operations/auth/log_targets.hpp"
#include "core/operations/log_targets.hpp"
#include "core/project/log_targets.hpp"
#include "core/resolve/log_targets.hpp"
#include "core/solve/log_targets.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables_module/log_targets.hpp"
#include "platform/http/log_targets.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

namespace {

// Ties a constant to the string it must hold. The table names each constant in code, so renaming
// or removing one breaks the build, while changing its text fails a test. A newly added constant
// is not noticed by itself and needs a row of its own. The views own nothing, which works because
// the table is constexpr and can only refer to storage that lasts for the whole program.
struct TargetRow {
    // Also the key by which the duplicate check groups rows. It has to be the folder and not the
    // namespace: `core/operations` and `core/operations/auth` share one namespace but count as two
    // headers, and so do `cli/commands` and `cli/run`.
    std::string_view header; // the folder whose log_targets.hpp names it
    // Used only in failure messages. Nothing compares it with the constant in the next column, so
    // the two have to be kept in step by hand.
    std::string_view name;
    // Taken from the constant itself, so the tests see what the product uses and not a copy.
    std::string_view value;
    // Typed out in full instead of being built from the other columns, because the text does not
    // follow from them. Under `core/operations`, for example, `remove` expects
    // `bundra_core::commands::remove`, but `bundra_remove` expects `bundra::commands::remove`.
    std::string_view expected;
};

// clang-format off
constexpr TargetRow kTargets[] = {
    {"core/auth", "auth", bundra::auth::log_targets::auth, "bundra_core::auth"},
    {"core/auth", "cred_env", bundra::auth::log_targets::cred_env, "bundra::cred_env"},
    {"core/auth", "keyring_store", bundra::auth::log_targets::keyring_store, "bundra_core::credential_store::keyring_store"},
    {"core/auth", "root", bundra::auth::log_targets::root, "bundra"},
    {"core/config", "discover", bundra::config::log_targets::discover, "bundra_core::discover"},
    {"core/config", "workspace", bundra::config::log_targets::workspace, "bundra_core::workspace"},
    {"core/env", "env_command", bundra::env::log_targets::env_command, "bundra_core::commands::env"},
    {"core/env", "install", bundra::env::log_targets::install, "bundra_core::commands::env::install"},
    {"core/env", "local_directory", bundra::env::log_targets::local_directory, "bundra_core::env::local_directory"},
    {"core/env", "local_directory_utils", bundra::env::log_targets::local_directory_utils, "bundra_core::env::local_directory::utils"},
    {"core/env", "utils", bundra::env::log_targets::utils, "bundra_core::env::utils"},
    {"core/index", "discovery", bundra::index::log_targets::discovery, "bundra_core::env::discovery"},
    {"core/index", "index_env", bundra::index::log_targets::index_env, "bundra_core::env::index"},
    {"core/lock", "lock", bundra::lock::log_targets::lock, "bundra_core::lock"},
    {"core/lock", "lock_command", bundra::lock::log_targets::lock_command, "bundra_core::commands::lock"},
    {"core/model", "model", bundra::model::log_targets::model, "bundra_core::model"},
    {"core/project", "remote_kpar_download", bundra::project::log_targets::remote_kpar_download, "bundra_core::project::remote_kpar_download"},
    {"core/resolve", "combined", bundra::resolve::log_targets::combined, "bundra_core::resolve::combined"},
    {"core/resolve", "info", bundra::resolve::log_targets::info, "bundra_core::commands::info"},
    {"core/resolve", "priority", bundra::resolve::log_targets::priority, "bundra_core::resolve::priority"},
    {"core/resolve", "remote", bundra::resolve::log_targets::remote, "bundra_core::resolve::remote"},
    {"core/solve", "pubgrub", bundra::solve::log_targets::pubgrub, "bundra_core::solve::pubgrub"},
    {"core/operations/auth", "auth_command", bundra::operations::log_targets::auth_command, "bundra_core::commands::auth"},
    {"core/operations/auth", "publish", bundra::operations::log_targets::publish, "bundra_core::commands::publish"},
    {"core/operations", "add", bundra::operations::log_targets::add, "bundra_core::commands::add"},
    {"core/operations", "build", bundra::operations::log_targets::build, "bundra_core::commands::build"},
    {"core/operations", "bundra_remove", bundra::operations::log_targets::bundra_remove, "bundra::commands::remove"},
    {"core/operations", "exclude", bundra::operations::log_targets::exclude, "bundra_core::commands::exclude"},
    {"core/operations", "include", bundra::operations::log_targets::include, "bundra_core::commands::include"},
    {"core/operations", "index_add", bundra::operations::log_targets::index_add, "bundra_core::commands::index::add"},
    {"core/operations", "index_init", bundra::operations::log_targets::index_init, "bundra_core::commands::index::init"},
    {"core/operations", "index_remove", bundra::operations::log_targets::index_remove, "bundra_core::commands::index::remove"},
    {"core/operations", "index_yank", bundra::operations::log_targets::index_yank, "bundra_core::commands::index::yank"},
    {"core/operations", "init", bundra::operations::log_targets::init, "bundra_core::commands::init"},
    {"core/operations", "remove", bundra::operations::log_targets::remove, "bundra_core::commands::remove"},
    {"core/operations", "sync", bundra::operations::log_targets::sync, "bundra_core::commands::sync"},
    {"cli/commands", "add", bundra::cli::log_targets::add, "bundra::commands::add"},
    {"cli/commands", "auth", bundra::cli::log_targets::auth, "bundra::commands::auth"},
    {"cli/commands", "build", bundra::cli::log_targets::build, "bundra::commands::build"},
    {"cli/commands", "clone", bundra::cli::log_targets::clone, "bundra::commands::clone"},
    {"cli/commands", "config_local_fs", bundra::cli::log_targets::config_local_fs, "bundra_core::config::local_fs"},
    {"cli/commands", "env", bundra::cli::log_targets::env, "bundra::commands::env"},
    {"cli/commands", "env_uninstall", bundra::cli::log_targets::env_uninstall, "bundra_core::commands::env::uninstall"},
    {"cli/commands", "info", bundra::cli::log_targets::info, "bundra::commands::info"},
    {"cli/commands", "init", bundra::cli::log_targets::init, "bundra::commands::init"},
    {"cli/commands", "publish", bundra::cli::log_targets::publish, "bundra::commands::publish"},
    {"cli/commands", "sources", bundra::cli::log_targets::sources, "bundra::commands::sources"},
    {"cli/commands", "logger", bundra::cli::log_targets::logger, "bundra::logger"},
    {"cli/run", "solver_library", bundra::cli::log_targets::solver_library, "platform::pubgrub"},
    {"platform/http", "trust_store", platform::http::log_targets::trust_store, "platform::http::trust_store"},
    {"bindings", "py_errors", bundra::py::log_targets::py_errors, "bundra_py::py_errors"},
    {"bindings", "root", bundra::py::log_targets::root, "bundra_py"},
    {"bindings", "versions", bundra::py::log_targets::versions, "bundra_core::commands::versions"},
    {"modeler/tables", "chain_column", quarve::tables::log_targets::chain_column, "quarve_modeler_py::tables::chain_column"},
    {"modeler/tables", "hierarchical_render", quarve::tables::log_targets::hierarchical_render, "quarve_modeler_py::tables::hierarchical_render"},
    {"modeler/tables", "legacy_column_defs", quarve::tables::log_targets::legacy_column_defs, "quarve_modeler_py::tables::legacy_column::defs"},
    {"modeler/tables", "matrix_view", quarve::tables::log_targets::matrix_view, "quarve_modeler_py::tables::matrix_view"},
    {"modeler/tables", "profiling", quarve::tables::log_targets::profiling, "quarve::profiling"},
    {"modeler/tables", "requirement_exposure", quarve::tables::log_targets::requirement_exposure, "quarve_modeler_py::tables::requirement_exposure"},
    {"modeler/tables", "table_view", quarve::tables::log_targets::table_view, "quarve_modeler_py::tables::table_view"},
    {"modeler/tables", "view_lookup", quarve::tables::log_targets::view_lookup, "quarve_modeler_py::tables::view_lookup"},
    {"modeler/tables_module", "soundness", quarve::tables_module::log_targets::soundness, "quarve_modeler_py::tables::soundness"},
};
// clang-format on

TEST(LogTargets, EachConstantHoldsItsExactTarget) {
    // The views are compared by content, not by address. A mismatch is not fatal, so one run lists
    // every wrong row.
    for (const TargetRow& row : kTargets)
        EXPECT_EQ(row.value, row.expected) << row.header << "/log_targets.hpp: " << row.name;
}

// Only rows of the same header are held against each other. The same string in two different
// headers would pass, since each header has its own inner map.
TEST(LogTargets, NoTwoConstantsOfOneHeaderShareATarget) {
    // Keeping the name as the mapped value lets a clash report both constants. The keys are views
    // into the table's strings, which outlive the map.
    std::map<std::string_view, std::map<std::string_view, std::string_view>> seen; // header -> target -> name
    for (const TargetRow& row : kTargets) {
        // Indexing creates the inner map at the first row of a header. emplace leaves an existing
        // entry alone, so on a clash `fresh` is false and `it` points to the earlier row. If
        // `core/auth` had a second constant with the value `bundra`, `it->second` would still be
        // `root`.
        const auto [it, fresh] = seen[row.header].emplace(row.value, row.name);
        // Prints the earlier name first and then the current one, so both places to look at are in
        // the message.
        EXPECT_TRUE(fresh) << row.header << "/log_targets.hpp names `" << row.value << "` twice: " << it->second
                           << " and " << row.name;
    }
}

// A target is `::`-separated segments of lowercase letters, digits and underscores; a slip such as
// "bundra_core:auth" or a trailing "::" would make the filter directives miss it.
TEST(LogTargets, EachTargetIsAModulePath) {
    // Each row is judged by itself, and the inner loop takes one segment off the front per pass
    // until a bad one turns up or the last one has been checked.
    for (const TargetRow& row : kTargets) {
        // A second view that shrinks as segments are taken off. `row.value` stays whole for the
        // failure message.
        std::string_view rest = row.value;
        // An empty target fails here without entering the loop.
        bool well_formed = !rest.empty();
        // Ends in one of two ways: a bad segment clears the flag, or the break below leaves with
        // the flag still telling whether the last segment was good.
        while (well_formed) {
            // Finds the next separator, or npos when only the last segment is left. In
            // `bundra_core::auth` it is 11 on the first pass and npos on the second.
            const std::size_t end = rest.find("::");
            // With npos as the length, substr takes everything that remains, so the last segment
            // needs no special case.
            const std::string_view segment = rest.substr(0, end);
            // The empty check catches a separator at the front, at the back or doubled. A single
            // colon is caught by the character set: `bundra_core:auth` has no `::`, so the whole
            // string is one segment and its colon is not an allowed character. Three colons fail
            // as well, since `a:::b` leaves `:b` for the second pass.
            well_formed = !segment.empty() &&
                          segment.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
            // Has to stand after the check, so that the last segment is judged too, and before the
            // cut, because npos + 2 wraps round to 1 and would remove one character instead of
            // ending the loop.
            if (end == std::string_view::npos) break;
            // Skips the segment and both colons. For a trailing separator such as `bundra::`,
            // `end` is 6 and 8 characters go, leaving an empty rest. The loop does not stop there:
            // the next pass reads an empty segment and clears the flag.
            rest.remove_prefix(end + 2);
        }
        // Shows the value between backticks, so an empty target or a trailing separator can be
        // seen in the output.
        EXPECT_TRUE(well_formed) << row.header << "/log_targets.hpp: " << row.name << " = `" << row.value << "`";
    }
}

} // namespace
