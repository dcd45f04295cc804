// The module functions about names: qualified names, suggestions, the missing-views wording and
// the file-name length check.
#include "modeler/tables_module/argument_conversion.hpp"
#include "modeler/tables_module/boundary_errors.hpp"
#include "modeler/tables_module/module_functions.hpp"
#include "modeler/tables_module/quarve_imports.hpp"

#include "modeler/common/name_suggestions.hpp"
#include "modeler/common/qualified_name.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

namespace quarve::tables_module {

// The text goes through the notation's parser into segments, and new_qualified_name builds the
// Python object from those. Text that does not parse raises ValueError with both the text and the
// parser's message, while a failure to import or call the Python class keeps its own exception.
PyObject* py_parse_qualified_name(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"name", nullptr};
        PyObject* name_arg = nullptr;
        // In the format, `O` takes the argument as a borrowed object without conversion, and the
        // text after the colon is the function name used in error messages. The keyword list must
        // follow the order of the output pointers and end with a null.
        parse_arguments(args, kwargs, "O:parse_qualified_name", keywords, &name_arg);
        std::string name = converted("name", pyapi::extract_text(name_arg));
        auto segments = common::parse_qualified_name_text(name);
        if (!segments)
            pyapi::raise(PyExc_ValueError,
                         fmt::format("cannot read `{}` as a qualified name: {}", name, segments.error().message()));
        return pyapi::value_or_raise(new_qualified_name(*segments)).release();
    });
}

PyObject* py_suggest_qualified_names(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"input", "available", "max", nullptr};
        PyObject* input_arg = nullptr;
        PyObject* available_arg = nullptr;
        PyObject* max_arg = nullptr;
        parse_arguments(args, kwargs, "OO|O:suggest_qualified_names", keywords, &input_arg, &available_arg, &max_arg);
        std::string input = converted("input", pyapi::extract_text(input_arg));
        std::vector<std::string> available = converted("available", pyapi::extract_text_list(available_arg));
        // Arguments after the `|` are optional, and an omitted one leaves its pointer null, which
        // selects 5. An explicit None is not null, so it goes to extract_count like any other
        // value.
        std::uint64_t max = max_arg == nullptr ? 5 : converted("max", extract_count(max_arg));
        std::vector<std::string> names = common::suggest_similar_names(input, available, max);
        return pyapi::value_or_raise(pyapi::text_list_to_python(names)).release();
    });
}

PyObject* py_missing_views_message(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"missing", "available", nullptr};
        PyObject* missing_arg = nullptr;
        PyObject* available_arg = nullptr;
        parse_arguments(args, kwargs, "OO:missing_views_message", keywords, &missing_arg, &available_arg);
        std::vector<std::string> missing = converted("missing", pyapi::extract_text_list(missing_arg));
        std::vector<std::string> available = converted("available", pyapi::extract_text_list(available_arg));
        // The finished message is returned as one string, so Python callers never see the
        // candidates as separate items.
        return pyapi::str(common::render_missing_views_message(missing, available)).release();
    });
}

// Hands the number back when it is within bounds, so 100 returns 100, while 15 raises ValueError.
PyObject* py_check_file_name_length(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"characters", nullptr};
        PyObject* characters_arg = nullptr;
        parse_arguments(args, kwargs, "O:check_file_name_length", keywords, &characters_arg);
        std::uint64_t characters = converted("characters", extract_count(characters_arg));
        // The check returns its failure as a value, and nothing reaches Python until raise() is
        // called on it.
        if (auto checked = check_csv_file_name_length(characters); !checked) std::move(checked.error()).raise();
        return pyapi::Ref::checked(PyLong_FromUnsignedLongLong(characters)).release();
    });
}

} // namespace quarve::tables_module
