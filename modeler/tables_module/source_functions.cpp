// The module functions about files: path canonicalisation and model-source resolution.
#include "modeler/tables_module/argument_conversion.hpp"
#include "modeler/tables_module/module_functions.hpp"
#include "modeler/tables_module/pathlib_path.hpp"

#include "modeler/common/model_source_resolution.hpp"
#include "modeler/common/model_sources.hpp"
#include "modeler/common/quarve_config_loading.hpp"
#include "platform/text/utf8.hpp"
#include "platform/unicode/properties.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

namespace quarve::tables_module {
namespace {

// The text without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t before = pos;
        // Advances `pos` past a whole code point, so a multi-byte space is tested as one character
        // and never cut.
        char32_t c = platform::text::next_code_point(text, pos);
        if (platform::unicode::is_white_space(c)) continue;
        if (!seen) start = before;
        seen = true;
        // Moves to just after the latest character that is not white space, so inner spaces are
        // kept and trailing ones are left out. For two spaces, "a b" and one space, start is 2 and
        // end is 5, which gives the three bytes "a b".
        end = pos;
    }
    // Text that is empty or all white space gives an empty view. Otherwise the view points into
    // the caller's text and must not outlive it.
    return seen ? text.substr(start, end - start) : std::string_view();
}

// The `std` root of the configuration: the file named, else the one found from the current
// directory. Failures to find or load it give no root.
std::optional<std::filesystem::path> standard_library_root(const std::optional<std::filesystem::path>& config) {
    std::optional<std::string> std_value;
    // A relative root is joined to this base, which stays "." unless the merged configuration
    // names a project directory.
    std::filesystem::path base = ".";
    if (config) {
        auto loaded = common::load_explicit_config(config->native());
        if (!loaded) return std::nullopt;
        std_value = loaded->config.std;
    } else {
        // The error-code overload keeps a failure, such as a deleted current directory, from
        // throwing; it simply means no root.
        std::error_code failed;
        std::filesystem::path current = std::filesystem::current_path(failed);
        if (failed) return std::nullopt;
        auto loaded = common::load_merged_config(current.native());
        // Two separate cases end here: the load failed, or it succeeded without finding a
        // configuration.
        if (!loaded || !*loaded) return std::nullopt;
        std_value = (*loaded)->config.std;
        if ((*loaded)->project_dir) base = *(*loaded)->project_dir;
    }
    if (!std_value) return std::nullopt;
    std::string_view root = trim_white_space(*std_value);
    // A value of only white space counts as not set; joined to the base it would name the base
    // directory itself.
    if (root.empty()) return std::nullopt;
    // An absolute root stands alone, while a relative one goes under the base: "lib" with project
    // directory "/p" gives "/p/lib".
    if (root.front() == '/') return std::filesystem::path(root);
    return base / root;
}

// Python callers get None for an absent path, never an empty path object.
pyapi::Ref path_or_none(const std::optional<std::filesystem::path>& path) {
    if (!path) return pyapi::Ref::borrow(Py_None);
    return pyapi::value_or_raise(to_pathlib_path(*path));
}

} // namespace

// Converts the argument to a path, canonicalises it through the common helper and returns a new
// pathlib object. A helper failure reaches Python as RuntimeError.
PyObject* py_canonicalize_path(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"path", nullptr};
        PyObject* path_arg = nullptr;
        parse_arguments(args, kwargs, "O:canonicalize_path", keywords, &path_arg);
        std::filesystem::path path = converted("path", extract_path(path_arg));
        auto canonical = common::canonicalize_path_keep_last(path.native());
        if (!canonical) pyapi::raise(PyExc_RuntimeError, canonical.error());
        return pyapi::value_or_raise(to_pathlib_path(*canonical)).release();
    });
}

// Returns a pair: the list of resolved files and the standard library root or None. The two are
// found separately, so a configuration without a usable root still yields the files.
PyObject* py_resolve_model_source(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"patterns", "include", "exclude", "config", nullptr};
        PyObject* patterns_arg = nullptr;
        PyObject* include_arg = nullptr;
        PyObject* exclude_arg = nullptr;
        // Starting from None makes an omitted `config` and an explicit None the same: the
        // configuration is then searched for from the current directory.
        PyObject* config_arg = Py_None;
        parse_arguments(args, kwargs, "OOO|O:resolve_model_source", keywords, &patterns_arg, &include_arg,
                        &exclude_arg, &config_arg);
        std::vector<std::string> patterns = converted("patterns", pyapi::extract_text_list(patterns_arg));
        std::vector<std::string> include = converted("include", pyapi::extract_text_list(include_arg));
        std::vector<std::string> exclude = converted("exclude", pyapi::extract_text_list(exclude_arg));
        std::optional<std::filesystem::path> config;
        if (config_arg != Py_None) config = converted("config", extract_path(config_arg));

        std::optional<std::string> config_text;
        if (config) config_text = config->native();
        // The files are resolved first, and a failure here raises. A failure to find the root
        // below is silent and becomes None in the result.
        auto files = common::resolve_model_source_files(patterns, include, exclude, config_text);
        if (!files) pyapi::raise(PyExc_RuntimeError, files.error().message());
        std::optional<std::filesystem::path> root = standard_library_root(config);

        pyapi::Ref file_list = pyapi::value_or_raise(pyapi::build_python_list_of(
            *files, [](const std::string& file) { return to_pathlib_path(file); }));
        pyapi::Ref root_object = path_or_none(root);
        // PyTuple_Pack takes its own references to both items, so the two local owners can release
        // theirs on return.
        return pyapi::Ref::checked(PyTuple_Pack(2, file_list.get(), root_object.get())).release();
    });
}

} // namespace quarve::tables_module
