/*
 * Builds the C++ argument records from Python mappings. Each conversion wraps the mapping in a
 * RecordReader, which looks up one key at a time and passes the item to the extractor given with
 * it. Keys are read in a fixed order and the first failure returns at once, so with several bad
 * keys the caller sees the error of the earliest. Lists reuse the single-record conversion for
 * their items.
 */
#include "bindings/argument_records.hpp"

#include "bindings/project_model_values.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

namespace bundra::py {
namespace {

using pyapi::PyResult;
using pyapi::PythonError;
using pyapi::Ref;

// Reads one record's keys in order under its name.
class RecordReader {
public:
    RecordReader(PyObject* mapping, const char* record) : mapping_(mapping), record_(record) {}

    // A required key: the lookup error is the result, unchanged.
    template <class T, class Convert>
    PyResult<T> required(const char* key, Convert&& convert) const {
        PyResult<Ref> value = pyapi::get_item(mapping_, key);
        if (!value) return std::unexpected(std::move(value.error()));
        // `value` owns the looked-up item, so the borrowed pointer stays valid until the
        // conversion is done.
        return converted<T>(key, value->get(), convert);
    }

    // An optional key: any failed lookup gives the default.
    template <class T, class Convert>
    PyResult<T> optional(const char* key, Convert&& convert, T fallback) const {
        // PyObject_GetItem gives a new reference, or null with a Python exception pending. The key
        // string is a temporary that lasts until the end of this statement, long enough for the
        // lookup.
        Ref value = Ref::steal(PyObject_GetItem(mapping_, Ref::checked(PyUnicode_FromString(key)).get()));
        if (!value) {
            // The pending exception has to go before a normal value is returned, or later Python
            // calls would run with an error already set.
            PyErr_Clear();
            return fallback;
        }
        // The fallback covers failed lookups only. A key that is present with the value None still
        // reaches the converter.
        return converted<T>(key, value.get(), convert);
    }

private:
    template <class T, class Convert>
    PyResult<T> converted(const char* key, PyObject* value, Convert& convert) const {
        PyResult<T> result = convert(value);
        if (!result) {
            // For record "AuthSpec" and key "kind" the text is "failed to extract field
            // AuthSpec.kind". The converter's error is moved in as the cause.
            return std::unexpected(pyapi::error_caused_by(PyExc_TypeError, fmt::format("failed to extract field {}.{}", record_, key),
                                                   std::move(result.error())));
        }
        return result;
    }

    // Borrowed: the reader takes no reference, so the mapping must outlive it. Here each reader is
    // a local of the function that was handed the object.
    PyObject* mapping_;
    const char* record_;
};

} // namespace

// Positional initialisation, so the values must stay in the field order of auth::AuthSpec.
auth::AuthSpec no_auth_spec() { return auth::AuthSpec{"none", false, {}, {}, {}, {}}; }

PyResult<ResolutionSpec> resolution_spec_from_python(PyObject* object) {
    RecordReader reader(object, "ResolutionSpec");
    ResolutionSpec spec;
    auto index = reader.optional<std::vector<std::string>>("index", pyapi::extract_argument_text_list, {});
    if (!index) return std::unexpected(std::move(index.error()));
    spec.options.index = std::move(*index);
    auto default_index = reader.optional<std::vector<std::string>>("default_index", pyapi::extract_argument_text_list, {});
    if (!default_index) return std::unexpected(std::move(default_index.error()));
    spec.options.default_index = std::move(*default_index);
    auto no_index = reader.optional<bool>("no_index", pyapi::extract_bool, false);
    if (!no_index) return std::unexpected(std::move(no_index.error()));
    spec.options.no_index = *no_index;
    auto include_std = reader.optional<bool>("include_std", pyapi::extract_bool, false);
    if (!include_std) return std::unexpected(std::move(include_std.error()));
    spec.options.include_std = *include_std;
    // The only key of this record without a default. It is read last, so a mapping that lacks it
    // fails only after the optional keys have converted.
    auto use_config = reader.required<bool>("use_config", pyapi::extract_bool);
    if (!use_config) return std::unexpected(std::move(use_config.error()));
    spec.use_config = *use_config;
    return spec;
}

PyResult<auth::AuthSpec> auth_spec_from_python(PyObject* object) {
    RecordReader reader(object, "AuthSpec");
    auth::AuthSpec spec;
    auto kind = reader.required<std::string>("kind", pyapi::extract_argument_text);
    if (!kind) return std::unexpected(std::move(kind.error()));
    spec.kind = std::move(*kind);
    auto keyring = reader.optional<bool>("keyring", pyapi::extract_bool, false);
    if (!keyring) return std::unexpected(std::move(keyring.error()));
    spec.keyring = *keyring;
    // The pairs hold pointers into `spec`, so the copies made by the structured binding still
    // write to the record itself. The four fields share one type, which is what lets a single loop
    // fill them.
    for (auto [key, field] : {std::pair{"url_glob", &spec.url_glob}, std::pair{"secret", &spec.secret},
                              std::pair{"username", &spec.username}, std::pair{"label", &spec.label}}) {
        auto value = reader.optional<std::optional<std::string>>(key, pyapi::extract_optional_argument_text, std::nullopt);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = std::move(*value);
    }
    return spec;
}

PyResult<ProvidedSpec> provided_spec_from_python(PyObject* object) {
    RecordReader reader(object, "ProvidedSpec");
    auto iri = reader.required<std::string>("iri", pyapi::extract_argument_text);
    if (!iri) return std::unexpected(std::move(iri.error()));
    auto info = reader.required<model::InterchangeProjectInfoRaw>("info", project_info_from_python);
    if (!info) return std::unexpected(std::move(info.error()));
    auto meta = reader.required<model::InterchangeProjectMetadataRaw>("meta", project_meta_from_python);
    if (!meta) return std::unexpected(std::move(meta.error()));
    return ProvidedSpec{std::move(*iri), std::move(*info), std::move(*meta)};
}

PyResult<std::vector<ProvidedSpec>> provided_list_from_python(PyObject* object) {
    // Items convert one by one through the same function as a single record, so a bad item keeps
    // its field text and cause.
    auto list = pyapi::extract_list<ProvidedSpec>(object, provided_spec_from_python);
    if (!list) pyapi::add_note(list.error(), "while processing 'provided'");
    return list;
}

} // namespace bundra::py
