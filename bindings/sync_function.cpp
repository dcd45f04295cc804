// `do_sync_py`: brings the environment of the project enclosing a path into line with a lock
// (the caller's text or the project's `bundra-lock.toml`), creating the environment when there
// is none, and returns what it did with the environment's entries afterwards.
#include "bindings/argument_records.hpp"
#include "bindings/call_resources.hpp"
#include "bindings/error_text.hpp"
#include "bindings/lock_env_values.hpp"
#include "bindings/operation_outcome.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/project_location.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/env/env_place_trouble.hpp"
#include "core/env/local_env_create.hpp"
#include "core/lock/lockfile_io.hpp"
#include "core/lock/lockfile_reader.hpp"
#include "core/operations/sync/run_sync.hpp"
#include "core/operations/sync/sync_options.hpp"
#include "core/project/auth_fetcher.hpp"

#include <fmt/format.h>

namespace bundra::py {
namespace {

// Runs one sync in three stages: the Python arguments become a `SyncCall`, `sync_released` does
// the work without the interpreter lock, and the result becomes a Python tuple or an exception.
// The work locates the project, reads the lock, makes sure of an environment, builds the client
// and policy, and then runs the sync. Failures on the way travel as values inside
// `SyncCallOutcome` and are raised by `do_sync_py` once the interpreter lock is held again.
constexpr const char* sync_parameters[] = {"path", "lock_text", "resolution", "auth", "provided", "no_prune"};
const pyapi::Signature sync_signature{"do_sync_py", sync_parameters, 6};

// `outcome` tells what this run did; `entries` is the manifest's project list as it stands after
// the run.
struct SyncResult {
    operations::SyncOutcome outcome;
    std::vector<env::EnvProject> entries;
};

using SyncCallOutcome = std::expected<SyncResult, OperationFailure>;

// The arguments of `do_sync_py`, as read from Python.
struct SyncCall {
    // Where the search for the enclosing project starts, so it need not be the project's root.
    std::string path;
    std::optional<std::string> lock_text;
    // The sync reads `options.include_std` from this record and nothing else.
    ResolutionSpec resolution;
    auth::AuthSpec auth;
    // Moved into the `ProvidedMap` before the work starts, so `sync_released` takes the map as a
    // separate argument.
    std::vector<ProvidedSpec> provided;
    operations::SyncOptions options;
};

// Shared by both sources of a lock, so a bad text from the caller and a bad file are reported in
// the same words.
pyapi::PythonError invalid_lockfile(const platform::Error& error) {
    return raise_project_error_with_lock(fmt::format("invalid lockfile: {}", platform::format_error_chain(error)));
}

// The caller's lock text, or else the project's lockfile, in this function's own words.
pyapi::PyResult<lock::Lock> read_lock(const std::optional<std::string>& lock_text, const std::string& project_root) {
    if (lock_text) {
        auto lock = lock::parse_lockfile(*lock_text);
        if (!lock) return std::unexpected(invalid_lockfile(lock.error()));
        return std::move(*lock);
    }
    auto lock = lock::read_lockfile(project_root);
    if (lock) return std::move(*lock);
    const lock::LockfileReadError& error = lock.error();
    // A file with invalid content is told like an invalid text; every other read error falls
    // through to the advice to run `lock`, with its cause in brackets.
    if (std::holds_alternative<lock::LockfileReadError::Invalid>(error.variant()))
        return std::unexpected(invalid_lockfile(error.cause()));
    return std::unexpected(raise_project_error_with_lock(fmt::format(
        "no lockfile at `{}`; run `lock` first ({})", error.path(), platform::format_error_chain(error.cause()))));
}

// The failure to create the environment at `dir`: its chain on one line, but over a symbolic link
// leading nowhere its message alone, whose `MkDir` error is its cause as well (the command line
// tells it so, with its hint).
std::string env_create_failure_text(const model::EnvCreateError& error, const std::string& dir) {
    return env::dangling_env_link_hint(dir) ? error.message() : one_line_chain(error);
}

// Sync errors about locked projects and their sources carry the partial outcome; failures of the
// environment itself (reading, writing, the file system) do not.
OperationFailure sync_failure(const operations::SyncRunError& error, operations::SyncOutcome outcome) {
    // Worked out first, because `outcome` may be moved away below. One installed or one pruned
    // entry is enough to make it true.
    const bool wrote = !outcome.installed.empty() || !outcome.pruned.empty();
    return std::visit(
        [&](const auto& failure) -> OperationFailure {
            std::string message = platform::format_error_chain(failure);
            // A compile-time test, since `variant()` is asked of `env::SyncError` alone; the other
            // error types go straight to the `Env` failure.
            if constexpr (std::is_same_v<std::decay_t<decltype(failure)>, env::SyncError>) {
                using V = env::SyncErrorVariants;
                const bool environment = std::holds_alternative<V::EnvRead>(failure.variant()) ||
                                         std::holds_alternative<V::EnvWrite>(failure.variant());
                // If `outcome` lists two installed projects when the error arises, the caller gets
                // both of them, with `wrote` true.
                if (!environment) return {OperationFailure::Sync{std::move(message), std::move(outcome), wrote}};
            }
            // The outcome is dropped here, so `wrote` is what remains to tell the caller that
            // entries had already changed.
            return {OperationFailure::Env{std::move(message), wrote}};
        },
        error);
}

// Runs without the interpreter lock, so nothing added here may touch a Python object directly.
SyncCallOutcome sync_released(const SyncCall& call, const ProvidedMap& provided) {
    auto located = locate_project_and_env(call.path);
    if (!located) return raised(std::move(located.error()));
    // Read before the environment is created: a missing or invalid lock leaves no new environment
    // behind.
    auto lock = read_lock(call.lock_text, located->project_root);
    if (!lock) return raised(std::move(lock.error()));
    const operations::ProvidedProjects projects =
        with_standard_libraries(provided, call.resolution.options.include_std);
    if (!located->env) {
        const std::string dir = environment_dir(*located);
        auto created = env::create_or_join_local_env(dir);
        // The closing `false` is the `wrote` flag: no entry has been installed or pruned yet.
        if (!created)
            return std::unexpected(
                OperationFailure{OperationFailure::Env{env_create_failure_text(created.error(), dir), false}});
        // Stored in `located` so that the steps below need not know whether the environment was
        // found or created. It stays on disk if a later step fails.
        located->env = std::move(*created);
    }
    auto client = new_http_client_for_python();
    if (!client) return raised(std::move(client.error()));
    project::RuntimeHandle runtime = project::make_runtime();
    auto policy = build_auth_policy_from_python(call.auth);
    if (!policy) return raised(std::move(policy.error()));

    // The workspace goes in as a pointer into `located`, null when there is none, so `located`
    // must outlive the run.
    const operations::SyncRequest request{*lock, located->project_root,
                                          located->workspace ? &*located->workspace : nullptr, call.options};
    const operations::RemoteSyncStorage remote{std::make_shared<project::AuthFetcher>(*policy, *client), runtime};
    auto synced = operations::run_sync(request, {*located->env, remote, projects});
    // `outcome` stands beside `result`, not inside it, so what was done before the failure can
    // still be reported.
    if (!synced.result) return std::unexpected(sync_failure(synced.result.error(), std::move(synced.outcome)));
    return SyncResult{std::move(synced.outcome), located->env->manifest.project};
}

SyncCallOutcome sync_project_for_python(SyncCall call) {
    install_python_log_bridge();
    auto provided_map = build_provided_map(std::move(call.provided));
    if (!provided_map) return raised(std::move(provided_map.error()));
    // The bridge and the map are made above, while the lock is held. It is taken again when this
    // object is destroyed, after the return value has been built.
    pyapi::ReleaseGil released;
    return sync_released(call, *provided_map);
}

// (SyncOutcome dict, list of environment-entry dicts).
pyapi::PyResult<pyapi::Ref> sync_result_to_python(const SyncResult& result) {
    auto outcome = sync_outcome_to_python(result.outcome);
    if (!outcome) return outcome;
    auto entries = build_python_list(result.entries);
    if (!entries) return entries;
    // `steal` takes over the new tuple's reference; the two items gain references of their own
    // from PyTuple_Pack.
    pyapi::Ref pair = pyapi::Ref::steal(PyTuple_Pack(2, outcome->get(), entries->get()));
    if (!pair) return pyapi::fetch_error();
    return pair;
}

PyObject* do_sync_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(sync_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        // Braced initialisers are evaluated in the order written, so of several bad arguments the
        // first one listed raises.
        SyncCall call{
            .path = arguments.text(0),
            .lock_text = arguments.optional_text(1),
            .resolution = arguments.convert(2, resolution_spec_from_python),
            .auth = arguments.raw(3) == Py_None ? no_auth_spec() : arguments.convert(3, auth_spec_from_python),
            .provided = pyapi::value_or_raise(provided_list_from_python(arguments.raw(4))),
            .options = {.no_prune = arguments.flag(5)},
        };
        SyncCallOutcome outcome = sync_project_for_python(std::move(call));
        // `raise` must not return, as the next line reads the value of `outcome`.
        if (!outcome) lock_outcome_to_python(std::move(outcome.error())).raise();
        return pyapi::value_or_raise(sync_result_to_python(*outcome));
    });
}

} // namespace

PyMethodDef& sync_method() {
    static PyMethodDef method = fast_method(
        "do_sync_py", &do_sync_py,
        "do_sync_py(path, lock_text, resolution, auth, provided, no_prune)\n--\n\n"
        "The outcome as a `SyncOutcome` dict, and the environment's entries once\nit is written, from which the Python "
        "side takes each synced project's\ninstall path.");
    return method;
}

} // namespace bundra::py
