// `do_sources_env_py` and `do_sources_project_py`: the source files of an installed or local
// project and, by scope, of the projects its usages solve to in a local environment.
#include "bindings/failure_raising.hpp"
#include "bindings/log_targets.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/config/project_write_roots.hpp"
#include "core/env/env_entry_queries.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/model/local_src_project_files.hpp"
#include "core/model/project_info_conversion.hpp"
#include "core/operations/sources/dependency_scope.hpp"
#include "core/operations/sources/dependency_sources.hpp"
#include "core/operations/sources/env_dependency_projects.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version_req.hpp"
#include "pyapi/python_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace bundra::py {
namespace {

// Builds one flat list of paths: the project's own sources unless `no_own`, then those of its
// dependencies unless the scope is None. One entry point picks the project out of an environment
// by IRI and optional version; the other is given its directory and needs an environment for the
// dependencies alone. Both check the scope text first, and both go through
// `dependency_sources_for_python`, which solves the project's usages against the environment. The
// two parts are joined as they come, own sources first, with no sorting or removal of duplicates
// here.
constexpr const char* env_parameters[] = {"env_path", "iri", "version", "no_own", "dependencies"};
constexpr const char* project_parameters[] = {"path", "no_own", "dependencies", "env_path"};
const pyapi::Signature env_signature{"do_sources_env_py", env_parameters, 5};
const pyapi::Signature project_signature{"do_sources_project_py", project_parameters, 4};

using Paths = std::vector<std::string>;

// Both listings call this before they open anything, so a bad mode raises ValueError whatever
// state the project or environment is in.
operations::DependencyScope scope_or_raise(const std::string& text) {
    auto scope = operations::parse_dependency_scope(text);
    if (!scope) pyapi::raise(PyExc_ValueError, fmt::format("invalid dependencies mode `{}`", text));
    return *scope;
}

// `more` is taken by value so that the strings of a temporary are moved into `paths`, not copied.
void append(Paths& paths, Paths more) {
    paths.insert(paths.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The source paths of the projects the usages solve to in the environment, as the scope keeps
// them (the command line's `sources` lists the same).
Paths dependency_sources_for_python(env::LocalDirectoryEnvironment env,
                                    std::vector<model::InterchangeProjectUsage> usages,
                                    operations::DependencyScope scope) {
    // Both callers already return early for this scope; the test spares any other caller a
    // needless solve.
    if (scope == operations::DependencyScope::None) return {};
    const auto projects =
        value_or_runtime_error(operations::env_dependency_projects(std::move(usages), std::move(env), scope));
    return value_or_runtime_error(operations::list_dependency_sources(scope, projects));
}

std::vector<model::InterchangeProjectUsage> checked_usages(const model::InterchangeProjectInfoRaw& info) {
    // The conversion can reject the raw information, which raises RuntimeError before any solving
    // starts.
    return value_or_runtime_error(model::project_info_from_raw(info)).usage;
}

// The installed project of the IRI: the first entry, or the first whose version satisfies the
// requirement (entries without information or with a version that is no semantic version are
// passed over).
project::LocalSrcProject chosen_candidate(const env::LocalDirectoryEnvironment& env, const std::string& iri,
                                          const std::optional<platform::semver::VersionReq>& requirement) {
    // The manifest's order decides, not the highest version: for `>=1.0.0` and matching entries at
    // 0.9.0, 1.2.0 and 1.5.0 in that order, the result is 1.2.0.
    for (const env::EnvProject& entry : env.manifest.project) {
        // An entry can have several identifiers; one that equals the IRI exactly is enough.
        if (std::ranges::find(entry.identifiers, iri) == entry.identifiers.end()) continue;
        project::LocalSrcProject candidate = env::env_entry_path(env, entry);
        // Returned before any of its files are read, so without a requirement neither the
        // information nor the version is checked here.
        if (!requirement) return candidate;
        // A read that fails raises and ends the search, whereas information that is merely absent
        // moves on to the next entry.
        auto files = value_or_runtime_error(model::read_local_src_project(candidate, config::project_write_roots));
        if (!files.first) continue;
        auto version = platform::semver::Version::parse(files.first->version);
        if (!version) {
            platform::log::debug(log_targets::root,
                                 "ignoring env project `{}` because it has invalid semver version:\n{}",
                                 files.first->name, version.error().message());
            continue;
        }
        if (requirement->matches(*version)) return candidate;
    }
    // Also reached when entries carried the IRI but none satisfied the requirement; the second
    // message therefore names the requirement.
    if (!requirement)
        pyapi::raise(PyExc_RuntimeError, fmt::format("unable to find project `{}` in local environment", iri));
    pyapi::raise(PyExc_RuntimeError,
                 fmt::format("unable to find project `{}` ({}) in local environment", iri, requirement->to_string()));
}

Paths list_env_sources_for_python(const std::string& env_path, const std::string& iri,
                                  const std::optional<std::string>& version, bool no_own,
                                  const std::string& dependencies) {
    operations::DependencyScope scope = scope_or_raise(dependencies);
    std::optional<platform::semver::VersionReq> requirement;
    // Parsed before the environment is opened, so a malformed requirement is a ValueError even if
    // the environment could not be opened either.
    if (version) {
        auto parsed = platform::semver::VersionReq::parse(*version);
        if (!parsed) pyapi::raise(PyExc_ValueError, platform::format_error_chain(parsed.error()));
        requirement = std::move(*parsed);
    }
    env::LocalDirectoryEnvironment env = open_env_or_raise(env_path);
    project::LocalSrcProject project = chosen_candidate(env, iri, requirement);
    Paths paths;
    if (!no_own) append(paths, value_or_runtime_error(operations::list_project_sources(project)));
    // With `no_own` as well the list is empty, yet the environment has been opened and the project
    // looked up, so a wrong IRI still raises.
    if (scope == operations::DependencyScope::None) return paths;
    auto info = value_or_runtime_error(model::local_project_read_info(project, config::project_write_roots));
    if (!info) pyapi::raise(PyExc_RuntimeError, "project is missing project information");
    // The last use of `env`, which is moved into the solve; any new lookup in the environment
    // belongs above this line.
    append(paths, dependency_sources_for_python(std::move(env), checked_usages(*info), scope));
    return paths;
}

Paths list_project_sources_for_python(const std::string& path, bool no_own, const std::string& dependencies,
                                      const std::optional<std::string>& env_path) {
    operations::DependencyScope scope = scope_or_raise(dependencies);
    // `path` is taken as the project itself; no search upwards is made here.
    project::LocalSrcProject project = project::LocalSrcProject::at(path);
    Paths paths;
    if (!no_own) append(paths, value_or_runtime_error(operations::list_project_sources(project)));
    // Leaves before `env_path` is looked at, so a caller that wants no dependencies may pass None
    // for it.
    if (scope == operations::DependencyScope::None) return paths;
    auto files = value_or_runtime_error(model::read_local_src_project(project, config::project_write_roots));
    // Tested ahead of the environment: a project without information gets this message even when
    // `env_path` is missing too.
    if (!files.first) pyapi::raise(PyExc_RuntimeError, "project is missing project information");
    if (!env_path) pyapi::raise(PyExc_RuntimeError, "unable to identify local environment");
    env::LocalDirectoryEnvironment env = open_env_or_raise(*env_path);
    append(paths, dependency_sources_for_python(std::move(env), checked_usages(*files.first), scope));
    return paths;
}

PyObject* do_sources_env_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(env_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string env_path = arguments.text(0);
        std::string iri = arguments.text(1);
        std::optional<std::string> version = arguments.optional_text(2);
        bool no_own = arguments.flag(3);
        std::string dependencies = arguments.text(4);
        // Installed before the listing, whose search logs the entries it passes over for an
        // invalid version.
        install_python_log_bridge();
        return pyapi::value_or_raise(
            pyapi::text_list_to_python(list_env_sources_for_python(env_path, iri, version, no_own, dependencies)));
    });
}

PyObject* do_sources_project_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(project_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        bool no_own = arguments.flag(1);
        std::string dependencies = arguments.text(2);
        // Optional and last here, but required and first in `do_sources_env_py`; the indexes of
        // the two lambdas are not interchangeable.
        std::optional<std::string> env_path = arguments.optional_text(3);
        install_python_log_bridge();
        return pyapi::value_or_raise(
            pyapi::text_list_to_python(list_project_sources_for_python(path, no_own, dependencies, env_path)));
    });
}

} // namespace

PyMethodDef& sources_env_method() {
    // One record for the life of the process, as CPython refers back to it from the function
    // object.
    static PyMethodDef method =
        fast_method("do_sources_env_py", &do_sources_env_py,
                    "do_sources_env_py(env_path, iri, version, no_own, dependencies)\n--\n\n");
    return method;
}

PyMethodDef& sources_project_method() {
    static PyMethodDef method =
        fast_method("do_sources_project_py", &do_sources_project_py,
                    "do_sources_project_py(path, no_own, dependencies, env_path)\n--\n\n");
    return method;
}

} // namespace bundra::py
