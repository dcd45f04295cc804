// `do_lock_py`: the lock of the project enclosing a path, as the `lock` command computes it,
// returned as the canonical lockfile text and the locked projects, and written on request.
#include "bindings/argument_records.hpp"
#include "bindings/call_resources.hpp"
#include "bindings/lock_env_values.hpp"
#include "bindings/lock_failure.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/project_location.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/lock/lockfile_io.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/project/project_file_writer.hpp"
#include "core/project/runtime.hpp"

#include <variant>

namespace bundra::py {
namespace {

// Positions matter: `do_lock_py` reads these by index, from `path` at 0 to `write` at 4, and all
// five are required by the signature below.
constexpr const char* lock_parameters[] = {"path", "resolution", "auth", "provided", "write"};
const pyapi::Signature lock_signature{"do_lock_py", lock_parameters, 5};

// Holds plain C++ data and no Python object, so it can be filled while the interpreter lock is
// released and converted once it is held again.
struct LockResult {
    std::string text;
    std::vector<lock::Project> projects;
};

using LockOutcome = std::expected<LockResult, OperationFailure>;

// The lockfile text of `lock`, written in `project_root` when `write` asks. The writer's refusal
// is raised as a project error, a failed write as the write's own failure.
std::expected<std::string, OperationFailure> written_lockfile_text(const std::string& project_root,
                                                                   const lock::Lock& lock, bool write) {
    // Shared by both paths below, so a lock that cannot be serialised raises the same exception
    // whether or not a write was asked for.
    auto serialise_failure = [](const lock::LockWriteError& error) {
        return raised(raise_project_error_with_lock(platform::format_error_chain(error)));
    };
    // Without `write` the lock is only turned into text and no file is touched.
    if (!write) {
        auto text = lock::lock_to_toml(lock);
        if (!text) return serialise_failure(text.error());
        return std::move(*text);
    }
    auto written = lock::write_lockfile(project_root, lock);
    // The writer hands back the lockfile text, so it is not serialised a second time for the
    // result.
    if (written) return std::move(*written);
    // Two failures share this error: a refusal to serialise and a file-system error. The refusal
    // is ruled out first because the `std::get` below throws if the variant holds anything but the
    // file-system error.
    if (const auto* refused = std::get_if<lock::LockWriteError>(&written.error())) return serialise_failure(*refused);
    const auto error =
        project::file_write_error(lock::lockfile_path(project_root), std::get<platform::fs::FsIoError>(written.error()));
    // Kept apart from `Raised` so that `lock_outcome_to_python` can attach the `wrote` keyword to
    // the exception.
    return std::unexpected(OperationFailure{OperationFailure::LockWrite{platform::format_error_chain(error)}});
}

// Everything after the provided map, with the interpreter lock released.
LockOutcome lock_released(const std::string& path, const ResolutionSpec& resolution, const auth::AuthSpec& spec,
                          const ProvidedMap& provided, bool write) {
    // Runs first because the configuration, the run context and the lockfile's location all depend
    // on the project root found here.
    auto located = locate_project_and_env(path);
    if (!located) return raised(std::move(located.error()));
    // The configuration is looked up for the enclosing project's root, not for the path the caller
    // passed, which may lie deeper.
    auto config = call_config(resolution.use_config, located->project_root);
    if (!config) return raised(std::move(config.error()));
    auto client = new_http_client_for_python();
    if (!client) return raised(std::move(client.error()));
    project::RuntimeHandle runtime = project::make_runtime();
    auto policy = build_auth_policy_from_python(spec);
    if (!policy) return raised(std::move(policy.error()));

    // The lock command's own computation, over this call's project, environment and resources.
    const operations::RunContext context{located->path, located->workspace,
                                  project::LocalSrcProject::at(located->project_root), located->env};
    // The client is moved in and must not be used again, while `policy` is only dereferenced
    // because the failure path below still reads it.
    const operations::RunResources resources{std::move(*client), runtime, *policy};
    // What the computation is offered depends on the `include_std` option as well as on the
    // caller's own map.
    const auto offered = with_standard_libraries(provided, resolution.options.include_std);
    auto lock =
        operations::compute_project_lock(resolution.options, *config, located->project_root, {context, resources, offered});
    // The error is held through a pointer, hence the dereference. `spec` and the policy go along
    // because a refused request is explained in terms of the credentials in use.
    if (!lock) return std::unexpected(classify_lock_failure(*lock.error(), spec, **policy));
    // The text has to be made before the return moves the projects out of `lock`; in the other
    // order it would be serialised without them. A failure here also discards the computed
    // projects, so the caller gets an exception and no partial result.
    auto text = written_lockfile_text(located->project_root, *lock, write);
    if (!text) return std::unexpected(std::move(text.error()));
    return LockResult{std::move(*text), std::move(lock->projects)};
}

// Splits the call at the interpreter lock: the log bridge and the provided map are set up while it
// is held, and the rest runs without it.
LockOutcome lock_project_for_python(const std::string& path, const ResolutionSpec& resolution,
                                    const auth::AuthSpec& spec, std::vector<ProvidedSpec> provided, bool write) {
    install_python_log_bridge();
    auto provided_map = build_provided_map(std::move(provided));
    if (!provided_map) return raised(std::move(provided_map.error()));
    // Declared last, so an error in the provided map returns with the lock still held. Its scope
    // ends with the function, and the caller may use Python objects again from then on.
    pyapi::ReleaseGil released;
    return lock_released(path, resolution, spec, *provided_map, write);
}

// Converts all arguments before any work starts, so a badly typed one is refused before a project
// is searched for. From there on the work uses C++ values only.
PyObject* do_lock_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(lock_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        ResolutionSpec resolution = arguments.convert(1, resolution_spec_from_python);
        // None is tested first and stands for the spec made by `no_auth_spec`; the converter is
        // never given None.
        auth::AuthSpec spec = arguments.raw(2) == Py_None ? no_auth_spec() : arguments.convert(2, auth_spec_from_python);
        // Goes through `raw` and not `convert`, so the conversion's own exception reaches the
        // caller unchanged.
        std::vector<ProvidedSpec> provided = pyapi::value_or_raise(provided_list_from_python(arguments.raw(3)));
        bool write = arguments.flag(4);
        LockOutcome outcome = lock_project_for_python(path, resolution, spec, std::move(provided), write);
        // The interpreter lock is held again here, as building the keyword dicts requires. `raise`
        // has to leave the lambda, because the next line dereferences `outcome`.
        if (!outcome) lock_outcome_to_python(std::move(outcome.error())).raise();
        return pyapi::value_or_raise(lock_result_to_python(outcome->text, outcome->projects));
    });
}

} // namespace

// One static definition serves every call, since CPython goes on pointing at it for as long as the
// function object exists.
PyMethodDef& lock_method() {
    static PyMethodDef method =
        fast_method("do_lock_py", &do_lock_py,
                    "do_lock_py(path, resolution, auth, provided, write)\n--\n\n"
                    "Returns `(canonical lockfile text, projects)`");
    return method;
}

} // namespace bundra::py
