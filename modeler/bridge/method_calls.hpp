#pragma once

#include "pyapi/python_error.hpp"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace quarve::bridge {

// Generic attribute reads and method calls; each returns the raw result or the exception.
pyapi::PyResult<pyapi::Ref> py_getattr(pyapi::Borrowed receiver, std::string_view name);
// Reads the method, then calls it with an empty argument tuple.
pyapi::PyResult<pyapi::Ref> py_call_method0(pyapi::Borrowed receiver, std::string_view name);
pyapi::PyResult<pyapi::Ref> py_call_method0_objargs(pyapi::Borrowed receiver, std::string_view name);
// One positional argument through vectorcall; the argument is taken over.
pyapi::PyResult<pyapi::Ref> py_call_method1(pyapi::Borrowed receiver, std::string_view name, pyapi::Ref argument);
// Positional arguments through vectorcall; they are taken over.
pyapi::PyResult<pyapi::Ref> py_call_method_vector(pyapi::Borrowed receiver, std::string_view name,
                                                  std::initializer_list<pyapi::Borrowed> arguments);
// Reads the method, then calls it with at most one positional argument and the keywords.
pyapi::PyResult<pyapi::Ref> py_call_method_keywords(pyapi::Borrowed receiver, std::string_view name,
                                                    std::optional<pyapi::Borrowed> argument, pyapi::Borrowed keywords);
// Equality by rich comparison, then the truth of its result.
pyapi::PyResult<bool> py_objects_equal(pyapi::Borrowed left, pyapi::Borrowed right);
// A new, empty keyword dictionary.
pyapi::PyResult<pyapi::Ref> new_keywords();
pyapi::PyResult<void> set_keyword(pyapi::Borrowed keywords, std::string_view name, pyapi::Borrowed value);
pyapi::PyResult<pyapi::Ref> import_module(const char* name);

} // namespace quarve::bridge
