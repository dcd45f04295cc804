/*
 * Declares the ways to evaluate an expression with a Python compiler object, most of which return
 * a value together with a compilation report. A compiler is created first and then passed to each
 * evaluation by reference wrapper. The outer `PyResult` carries a raised exception or a failed
 * conversion, whereas an empty optional inside the pair is a successful call without a value.
 */
#pragma once

#include "modeler/bridge/result_pairs.hpp"

namespace quarve::bridge {

// The value comes first and the report second, matching the order in which the Python pair is
// unpacked.
template <class Value>
using WithReport = std::pair<Value, CompilationReport>;

// A new evaluator of the package: `_quarve.core.Compiler(first, second)`.
pyapi::PyResult<Compiler> new_expression_compiler(std::int64_t first, std::int64_t second);
// `compiler.evaluate(expression, stdlib=stdlib, experimental_quantities=True)`.
pyapi::PyResult<WithReport<std::optional<pyapi::Ref>>> compiler_evaluate(CompilerRef compiler, ExpressionRef expression,
                                                                         StdlibRef stdlib);
// "this.evaluate(expression)" evaluated over `__main__`'s globals, then unpacked.
pyapi::PyResult<WithReport<std::optional<pyapi::Ref>>> eval_this_evaluate(CompilerRef compiler,
                                                                          ExpressionRef expression);
// Same evaluation as `eval_this_evaluate`, with the value read as text.
pyapi::PyResult<WithReport<std::optional<std::string>>> eval_this_evaluate_string(CompilerRef compiler,
                                                                                  ExpressionRef expression);
// Same evaluation, with the value read as a floating-point number.
pyapi::PyResult<WithReport<std::optional<double>>> eval_this_evaluate_float(CompilerRef compiler,
                                                                            ExpressionRef expression);
// Same evaluation, with the value read as a 64-bit signed integer.
pyapi::PyResult<WithReport<std::optional<std::int64_t>>> eval_this_evaluate_integer(CompilerRef compiler,
                                                                                    ExpressionRef expression);
// "this.evaluate_filter(target, filter, stdlib)", unpacked as a boolean and a report.
pyapi::PyResult<WithReport<bool>> eval_this_evaluate_filter(CompilerRef compiler, ElementRef target,
                                                            ExpressionRef filter, StdlibRef stdlib);
// `compiler.evaluate_feature(feature, **keywords)`, raw.
pyapi::PyResult<pyapi::Ref> compiler_evaluate_feature(CompilerRef compiler, FeatureRef feature,
                                                      pyapi::Borrowed keywords);
// Stores `value` under `scope` in the caller's dictionary, replacing an earlier scope.
pyapi::PyResult<void> set_scope_kwarg(pyapi::Borrowed keywords, pyapi::Borrowed value);

} // namespace quarve::bridge
