// The usage-editing functions: each names the local project at `path` as given (no search
// upwards), runs one command on its `.project.json` and raises the registered `project` class
// with the command's error chain.
#include "bindings/failure_raising.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/project_model_values.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/project/set_usage_constraint.hpp"
#include "core/model/validation_error.hpp"
#include "core/operations/usage/add_usage.hpp"
#include "core/operations/usage/remove_usage.hpp"
#include "core/project/local_src_project.hpp"

namespace bundra::py {
namespace {

using model::InterchangeProjectUsageRaw;

// The lambdas below read arguments by position in these arrays, for example index 2 of
// `add_parameters` for the version constraint, so reordering an array means changing those indexes
// too.
constexpr const char* add_parameters[] = {"path", "iri", "version_constraint"};
constexpr const char* add_usage_parameters[] = {"path", "usage"};
constexpr const char* constraint_parameters[] = {"path", "identifier", "constraint"};
constexpr const char* remove_parameters[] = {"path", "iri"};
// The last number is the length of the parameter array and must change with it: 3 for `path`,
// `iri` and `version_constraint`, 2 where there are only two names.
const pyapi::Signature add_signature{"do_add_py", add_parameters, 3};
const pyapi::Signature add_usage_signature{"do_add_usage_py", add_usage_parameters, 2};
const pyapi::Signature constraint_signature{"do_set_usage_constraint_py", constraint_parameters, 3};
const pyapi::Signature remove_signature{"do_remove_py", remove_parameters, 2};

// A `{publisher}/{name}` shorthand as its package URL; a malformed one fails as the add and
// remove commands' validation does.
std::string expanded_identifier(const std::string& iri) {
    auto expanded = model::expand_usage_shorthand(iri);
    if (!expanded) {
        // This call must not return, because the line after the block dereferences `expanded`,
        // which holds no value on this path. The error carries the text as the caller gave it
        // together with the parser's reason.
        raise_project_chain(model::InterchangeProjectValidationError(
            model::InterchangeProjectValidationError::MalformedUsageBundraPurl{iri, std::move(expanded.error())}));
    }
    return std::move(*expanded);
}

project::LocalSrcProject local_project(std::string path) { return project::LocalSrcProject::at(std::move(path)); }

// `Py_True` and `Py_False` are objects the interpreter already owns, so the reference is borrowed
// here and not stolen as a newly created one would be.
pyapi::Ref py_bool(bool value) { return pyapi::Ref::borrow(value ? Py_True : Py_False); }

// Builds a resource usage from the IRI and the optional constraint and hands it to the same
// `add_usage` operation that `do_add_usage_py` calls, whose yes-or-no result becomes a Python
// bool.
PyObject* do_add_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(add_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        std::string iri = arguments.text(1);
        std::optional<std::string> constraint = arguments.optional_text(2);
        // Installed once the arguments are converted and before the command starts, so that the
        // bridge is in place for what the command logs.
        install_python_log_bridge();
        // The shorthand is expanded while the usage is being built, so a malformed one is raised
        // before `add_usage` is called and the project is not touched.
        InterchangeProjectUsageRaw usage{
            InterchangeProjectUsageRaw::Resource{expanded_identifier(iri), std::move(constraint)}};
        return py_bool(value_or_raise_project(operations::add_usage(local_project(std::move(path)), usage)));
    });
}

// Differs from `do_add_py` only in where the usage comes from: `usage_from_python` converts the
// whole dict, and no shorthand is expanded in this function.
PyObject* do_add_usage_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(add_usage_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        InterchangeProjectUsageRaw usage = arguments.convert(1, usage_from_python);
        install_python_log_bridge();
        return py_bool(value_or_raise_project(operations::add_usage(local_project(std::move(path)), usage)));
    });
}

// Flattens the three possible outcomes of the edit into one five-item tuple. Changing a constraint
// from `1.0` to `2.0` gives found and changed both true, then `1.0` and `2.0`; a usage that is not
// listed gives false, false and two empty constraints.
PyObject* do_set_usage_constraint_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(constraint_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        std::string identifier = arguments.text(1);
        std::optional<std::string> constraint = arguments.optional_text(2);
        install_python_log_bridge();
        // The view passed on points into the local `constraint`, which therefore has to stay alive
        // and unmodified until the call is over. An absent constraint is passed as an empty
        // optional, not as empty text.
        auto outcome = value_or_raise_project(project::set_usage_constraint(
            path, identifier, constraint ? std::optional<std::string_view>(*constraint) : std::nullopt));
        using Outcome = model::UsageConstraintOutcome;
        // The starting values describe a usage that was found and left alone, so each branch below
        // sets just what differs from that.
        bool found = true;
        bool changed = false;
        std::optional<std::string> old_constraint;
        std::optional<std::string> new_constraint;
        if (std::holds_alternative<Outcome::NotFound>(outcome.status)) {
            found = false;
        } else if (auto* same = std::get_if<Outcome::Unchanged>(&outcome.status)) {
            // An unchanged usage reports its one constraint as both old and new, so the caller can
            // read the current value from either place.
            old_constraint = same->constraint;
            new_constraint = same->constraint;
        } else {
            // `std::get` throws if the status holds something else, so a new alternative in the
            // outcome needs its own branch above.
            auto& edit = std::get<Outcome::Changed>(outcome.status);
            changed = true;
            old_constraint = std::move(edit.old_constraint);
            new_constraint = std::move(edit.new_constraint);
        }
        // The identifier comes from the outcome and not from the argument, so the caller learns
        // which usage was matched.
        pyapi::Ref matched = pyapi::str(outcome.identifier);
        pyapi::Ref old_value = pyapi::value_or_raise(pyapi::optional_text_to_python(old_constraint));
        pyapi::Ref new_value = pyapi::value_or_raise(pyapi::optional_text_to_python(new_constraint));
        // `PyTuple_Pack` takes its own references to the items. The named values and the two
        // temporary bools, which live until the end of this full expression, can therefore drop
        // theirs afterwards.
        return pyapi::Ref::checked(PyTuple_Pack(5, matched.get(), py_bool(found).get(), py_bool(changed).get(),
                                                old_value.get(), new_value.get()));
    });
}

// Expands the identifier as `do_add_py` does, so a usage added by shorthand can be removed by the
// same shorthand, then converts the removed usages one by one into a Python list.
PyObject* do_remove_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(remove_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        std::string iri = arguments.text(1);
        install_python_log_bridge();
        std::string identifier = expanded_identifier(iri);
        auto removed = value_or_raise_project(operations::remove_usage(local_project(std::move(path)), identifier));
        return pyapi::value_or_raise(pyapi::build_python_list_of(removed, usage_to_python));
    });
}

} // namespace

PyMethodDef& add_method() {
    // CPython keeps a pointer to the method definition instead of copying it, so the definition
    // must outlive the function object; a static local does. The docstring text before the `--`
    // line is what Python shows as the signature, so its parameter names have to match
    // `add_parameters`.
    static PyMethodDef method =
        fast_method("do_add_py", &do_add_py, "do_add_py(path, iri, version_constraint)\n--\n\n");
    return method;
}

PyMethodDef& add_usage_method() {
    static PyMethodDef method = fast_method(
        "do_add_usage_py", &do_add_usage_py,
        "do_add_usage_py(path, usage)\n--\n\n"
        "Add a usage of any kind, given as the model dict itself rather than an\nIRI, so that a new usage kind needs no "
        "new entry point here.");
    return method;
}

PyMethodDef& set_usage_constraint_method() {
    static PyMethodDef method = fast_method(
        "do_set_usage_constraint_py", &do_set_usage_constraint_py,
        "do_set_usage_constraint_py(path, identifier, constraint)\n--\n\n"
        "Returns `(matched_identifier, found, changed, old_constraint, new_constraint)`.\n\nEvery failure raises "
        "`ProjectError` (`wrote` stays `False`: nothing is\nwritten unless the edit succeeds), matching `do_add_py` "
        "and\n`do_remove_py`, which reject a malformed shorthand or an invalid version\nrequirement the same way. A "
        "missing usage is *not* an error here \xe2\x80\x94\n`found` is `False` and the Python side decides.");
    return method;
}

PyMethodDef& remove_method() {
    static PyMethodDef method =
        fast_method("do_remove_py", &do_remove_py,
                    "do_remove_py(path, iri)\n--\n\nReturns the usages that were removed, in declaration order.");
    return method;
}

} // namespace bundra::py
