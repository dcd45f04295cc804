/*
 * Builds the Python values for lockfile projects and environment entries. Each dict is a list of
 * keys paired with callables that make the values, and lists apply one converter per element, so
 * the larger converters are composed from the smaller ones. `lock_result_to_python` is the
 * outermost step for a lock and `build_python_list` for an environment. Failures travel back as
 * `PyResult` and are not thrown here. All of it creates Python objects, so the caller must hold
 * the interpreter lock.
 */
#include "bindings/lock_env_values.hpp"

#include "core/lock/lock_source_format.hpp"
#include "pyapi/value_extract.hpp"

namespace bundra::py {

using pyapi::PyResult;
using pyapi::Ref;

PyResult<Ref> lock_project_to_python(const lock::Project& project) {
    return pyapi::make_dict({
        {"publisher", [&] { return pyapi::optional_text_to_python(project.publisher); }},
        {"name", [&] { return pyapi::text_to_python(project.name); }},
        {"version", [&] { return pyapi::text_to_python(project.version); }},
        {"exports", [&] { return pyapi::text_list_to_python(project.exports); }},
        {"identifiers", [&] { return pyapi::text_list_to_python(project.identifiers); }},
        {"usages", [&] { return pyapi::text_list_to_python(project.usages); }},
        {"sources", [&] { return lock_sources_to_python(project.sources); }},
    });
}

PyResult<Ref> lock_sources_to_python(const std::vector<lock::Source>& sources) {
    return pyapi::build_python_list_of(
        sources, [](const lock::Source& source) { return pyapi::text_to_python(lock::lock_source_to_inline_table(source)); });
}

PyResult<Ref> env_checksum_to_python(const env::EnvProjectChecksum& checksum) {
    // The key itself tells the reader which checksum it is. Any kind other than `Src` takes
    // `kpar_cksum`, so a third kind would need its own branch.
    const char* key = checksum.kind == env::EnvProjectChecksum::Kind::Src ? "src_cksum" : "kpar_cksum";
    return pyapi::make_dict({{key, [&] { return pyapi::text_to_python(checksum.value); }}});
}

PyResult<Ref> env_entry_to_python(const env::EnvProject& entry) {
    // The two booleans are shared objects this code holds no reference to, hence `borrow` and not
    // `steal`.
    auto flag = [](bool value) -> PyResult<Ref> { return Ref::borrow(value ? Py_True : Py_False); };
    return pyapi::make_dict({
        {"publisher", [&] { return pyapi::optional_text_to_python(entry.publisher); }},
        {"name", [&] { return pyapi::text_to_python(entry.name); }},
        {"version", [&] { return pyapi::text_to_python(entry.version); }},
        // As recorded: relative, never made absolute here.
        {"path", [&] { return pyapi::text_to_python(entry.path); }},
        {"identifiers", [&] { return pyapi::text_list_to_python(entry.identifiers); }},
        {"usages", [&] { return pyapi::text_list_to_python(entry.usages); }},
        {"editable", [&] { return flag(entry.editable); }},
        {"workspace", [&] { return flag(entry.workspace); }},
        {"checksum",
         [&]() -> PyResult<Ref> {
             // An entry without a checksum keeps the key with None as its value.
             if (!entry.checksum) return Ref::borrow(Py_None);
             return env_checksum_to_python(*entry.checksum);
         }},
    });
}

PyResult<Ref> build_python_list(const std::vector<env::EnvProject>& entries) {
    return pyapi::build_python_list_of(entries, [](const env::EnvProject& entry) { return env_entry_to_python(entry); });
}

PyResult<Ref> lock_result_to_python(const std::string& lockfile_text, const std::vector<lock::Project>& projects) {
    PyResult<Ref> text = pyapi::text_to_python(lockfile_text);
    if (!text) return text;
    PyResult<Ref> list =
        pyapi::build_python_list_of(projects, [](const lock::Project& project) { return lock_project_to_python(project); });
    if (!list) return list;
    // `PyTuple_Pack` returns a new reference, which `steal` takes over, and adds its own
    // references to the items, so `text` and `list` can release theirs on return.
    Ref pair = Ref::steal(PyTuple_Pack(2, text->get(), list->get()));
    // Null means that Python has set an exception; it is collected here so that it travels in the
    // result.
    if (!pair) return pyapi::fetch_error();
    return pair;
}

} // namespace bundra::py
