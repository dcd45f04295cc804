/*
 * Evaluates model expressions through the Python compiler object and unpacks the value and report
 * that come back. There are two routes: a direct method call with keywords, and a short Python
 * source text compiled and run with the wrapped objects as its local variables. The second route
 * gathers the locals first, then fetches `__main__`'s globals, compiles, and evaluates. The typed
 * variants differ just in the kind used to read the value, so they share one template.
 */
#include "modeler/bridge/expression_evaluation.hpp"

#include "modeler/bridge/method_calls.hpp"

#include <initializer_list>

namespace quarve::bridge {
namespace {

// One variable for evaluated source, or one keyword of a call. Neither the name nor the value is
// owned, so both must outlive the use of the entry.
struct Local {
    const char* name;
    pyapi::Borrowed value;
};

// Gives the dictionary used as globals by evaluated source. It is the live namespace of
// `__main__`, not a copy, so names defined there are visible to the source and an entry added here
// stays after the call.
pyapi::PyResult<pyapi::Ref> main_globals() {
    // A borrowed module from the module table: referenced before anything else runs.
    pyapi::Ref main = pyapi::Ref::borrow(PyImport_AddModule("__main__"));
    // `PyImport_AddModule` returns a borrowed reference, which is why the line above uses
    // `borrow`; `steal` would later drop a reference this code never owned.
    if (!main) return pyapi::fetch_error();
    auto globals = py_getattr(main, "__dict__");
    if (!globals) return globals;
    // The attribute read can yield any object, while the `PyDict_*` calls below and
    // `PyEval_EvalCode` need a real dictionary.
    if (!PyDict_Check(globals->get())) {
        return std::unexpected(
            CastError(*globals, pyapi::Ref::borrow(reinterpret_cast<PyObject*>(&PyDict_Type))).to_python_error());
    }
    // Three outcomes: negative is an error, 0 means the key is missing and is filled from the
    // current builtins, 1 leaves the existing entry as it is.
    int has_builtins = PyDict_Contains(globals->get(), pyapi::str("__builtins__").get());
    if (has_builtins < 0) return pyapi::fetch_error();
    if (has_builtins == 0 && PyDict_SetItemString(globals->get(), "__builtins__", PyEval_GetBuiltins()) != 0)
        return pyapi::fetch_error();
    return globals;
}

// Runs `code` as one expression and returns its value. Each local goes into a fresh dictionary, so
// names such as `this` hide globals of the same name during the run without being written into
// `__main__`. With a repeated name the later entry would win.
pyapi::PyResult<pyapi::Ref> evaluate_code(const char* code, std::initializer_list<Local> locals) {
    auto local_names = new_keywords();
    if (!local_names) return local_names;
    for (const Local& local : locals) {
        auto stored = set_keyword(*local_names, local.name, local.value);
        if (!stored) return std::unexpected(std::move(stored.error()));
    }
    auto globals = main_globals();
    if (!globals) return globals;
    // `Py_eval_input` accepts a single expression and makes evaluation return its value;
    // statements are a syntax error, which is returned like any other Python error. The text is
    // compiled anew at every call.
    pyapi::Ref compiled = pyapi::Ref::steal(Py_CompileString(code, "<string>", Py_eval_input));
    if (!compiled) return pyapi::fetch_error();
    pyapi::Ref value = pyapi::Ref::steal(PyEval_EvalCode(compiled.get(), globals->get(), local_names->get()));
    if (!value) return pyapi::fetch_error();
    return value;
}

// `Kind` decides how the first item of the returned pair is read, and `kinds::Optional` allows
// that item to be absent. For `kinds::Float` the result is a pair of `std::optional<double>` and
// the report. The source text is the same for each kind, so asking for a number does not change
// what is evaluated, just how the value is converted afterwards.
template <class Kind>
pyapi::PyResult<WithReport<typename kinds::Optional<Kind>::Value>> evaluate_this_as(CompilerRef compiler,
                                                                                    ExpressionRef expression) {
    auto value =
        evaluate_code("this.evaluate(expression)", {{"this", compiler.object()}, {"expression", expression.object()}});
    if (!value) return std::unexpected(std::move(value.error()));
    return extract_pair<kinds::Optional<Kind>, kinds::Wrapper<CompilationReport>>(*value);
}

} // namespace

pyapi::PyResult<Compiler> new_expression_compiler(std::int64_t first, std::int64_t second) {
    auto module = import_module("_quarve.core");
    if (!module) return std::unexpected(std::move(module.error()));
    // Both integers are converted before the call, and the constructor runs only if both objects
    // exist.
    pyapi::Ref first_value = pyapi::Ref::steal(PyLong_FromLongLong(first));
    pyapi::Ref second_value = pyapi::Ref::steal(PyLong_FromLongLong(second));
    if (!first_value || !second_value) return pyapi::fetch_error();
    // Calling the class as a method of its module is the same as reading the attribute and calling
    // it: `_quarve.core.Compiler(first, second)`.
    auto compiler = py_call_method_vector(*module, "Compiler", {first_value, second_value});
    if (!compiler) return std::unexpected(std::move(compiler.error()));
    return kinds::Wrapper<Compiler>::convert(*compiler);
}

pyapi::PyResult<WithReport<std::optional<pyapi::Ref>>> compiler_evaluate(CompilerRef compiler, ExpressionRef expression,
                                                                         StdlibRef stdlib) {
    auto keywords = new_keywords();
    if (!keywords) return std::unexpected(std::move(keywords.error()));
    // Both entries go into one dictionary before the call. `Py_True` is a singleton owned by the
    // interpreter, so borrowing it needs no release here.
    for (auto [name, value] :
         {Local{"stdlib", stdlib.object()}, Local{"experimental_quantities", pyapi::Borrowed(Py_True)}}) {
        auto stored = set_keyword(*keywords, name, value);
        if (!stored) return std::unexpected(std::move(stored.error()));
    }
    auto result = py_call_method_keywords(compiler.object(), "evaluate", expression.object(), *keywords);
    if (!result) return std::unexpected(std::move(result.error()));
    return extract_value_and_report(*result);
}

// Reads the value as a plain Python object, leaving its conversion to the caller.
pyapi::PyResult<WithReport<std::optional<pyapi::Ref>>> eval_this_evaluate(CompilerRef compiler,
                                                                          ExpressionRef expression) {
    return evaluate_this_as<kinds::Object>(compiler, expression);
}

pyapi::PyResult<WithReport<std::optional<std::string>>> eval_this_evaluate_string(CompilerRef compiler,
                                                                                  ExpressionRef expression) {
    return evaluate_this_as<kinds::Text>(compiler, expression);
}

pyapi::PyResult<WithReport<std::optional<double>>> eval_this_evaluate_float(CompilerRef compiler,
                                                                            ExpressionRef expression) {
    return evaluate_this_as<kinds::Float>(compiler, expression);
}

pyapi::PyResult<WithReport<std::optional<std::int64_t>>> eval_this_evaluate_integer(CompilerRef compiler,
                                                                                    ExpressionRef expression) {
    return evaluate_this_as<kinds::Integer>(compiler, expression);
}

pyapi::PyResult<WithReport<bool>> eval_this_evaluate_filter(CompilerRef compiler, ElementRef target,
                                                            ExpressionRef filter, StdlibRef stdlib) {
    // The names in the text must match the keys of the locals exactly; a key renamed on one side
    // alone would be looked up in the globals and builtins instead, and raise `NameError` if not
    // found there.
    auto value = evaluate_code("this.evaluate_filter(target, filter, stdlib)", {{"this", compiler.object()},
                                                                                {"target", target.object()},
                                                                                {"filter", filter.object()},
                                                                                {"stdlib", stdlib.object()}});
    if (!value) return std::unexpected(std::move(value.error()));
    return extract_bool_and_report(*value);
}

// Returns the result without unpacking it. `keywords` must be a dictionary, since it is passed on
// as the keyword arguments of the call; `set_scope_kwarg` adds the scope to it beforehand.
pyapi::PyResult<pyapi::Ref> compiler_evaluate_feature(CompilerRef compiler, FeatureRef feature,
                                                      pyapi::Borrowed keywords) {
    return py_call_method_keywords(compiler.object(), "evaluate_feature", feature.object(), keywords);
}

pyapi::PyResult<void> set_scope_kwarg(pyapi::Borrowed keywords, pyapi::Borrowed value) {
    return set_keyword(keywords, "scope", value);
}

} // namespace quarve::bridge
