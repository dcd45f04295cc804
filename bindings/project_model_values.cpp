/*
 * Converts project information, metadata and usage records between C++ structs and Python dicts.
 * On the way in, `FieldReader` fetches one key at a time and passes the item to a converter; a
 * failure travels up as a `PyResult`, gaining the record and key on its way. A usage dict carries
 * no tag, so its variants are tried in turn until one fits. On the way out, each record is rebuilt
 * under the keys the readers ask for, so the two directions must change together. Both need the
 * interpreter lock.
 */
#include "bindings/project_model_values.hpp"

#include "bindings/json_values.hpp"
#include "bindings/usage_shape.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

namespace bundra::py {
namespace {

using model::InterchangeProjectChecksumRaw;
using model::InterchangeProjectInfoRaw;
using model::InterchangeProjectMetadataRaw;
using model::InterchangeProjectUsageRaw;
using platform::json::OrderedMap;
using pyapi::PyResult;
using pyapi::PythonError;
using pyapi::Ref;
using Usage = InterchangeProjectUsageRaw;

// One record read key by key: a missing key is the mapping's own error, a value that does not
// convert is "failed to extract field {record}.{key}" caused by the value's failure.
class FieldReader {
public:
    // Keeps both pointers without owning them: the object must stay alive while fields are read,
    // and `record` is meant to be a string literal.
    FieldReader(PyObject* object, const char* record) : object_(object), record_(record) {}

    // The return type is the converter's own, so a converter that yields an optional can accept
    // None while a missing key still fails.
    template <class Convert>
    auto field(const char* key, Convert&& convert) -> decltype(convert(std::declval<PyObject*>())) {
        PyResult<Ref> item = pyapi::get_item(object_, key);
        if (!item) return std::unexpected(std::move(item.error()));
        // `item` owns its reference until the end of the function, so the converter can work on
        // the plain pointer.
        auto value = convert(item->get());
        // For the information record {"name": 5}, the text is "failed to extract field
        // InterchangeProjectInfoG.name", with the text converter's error as the cause.
        if (!value) {
            return std::unexpected(pyapi::error_caused_by(
                PyExc_TypeError, fmt::format("failed to extract field {}.{}", record_, key), std::move(value.error())));
        }
        return value;
    }

private:
    PyObject* object_;
    const char* record_;
};

// A dict (or a subclass) only, iterated in its order.
template <class V, class Convert>
PyResult<OrderedMap<V>> ordered_map_from_python(PyObject* object, Convert&& convert) {
    if (!PyDict_Check(object)) return std::unexpected(pyapi::wrong_type_error(object, "dict"));
    OrderedMap<V> map;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t position = 0;
    // PyDict_Next lends its key and value without giving a reference, and `position` is its
    // private cursor, which must start at 0. The dict must not gain or lose keys while the loop
    // runs.
    while (PyDict_Next(object, &position, &key, &value)) {
        auto name = pyapi::extract_text(key);
        if (!name) return std::unexpected(std::move(name.error()));
        PyResult<V> converted = convert(value);
        if (!converted) return std::unexpected(std::move(converted.error()));
        map.insert_or_assign(std::move(*name), std::move(*converted));
    }
    return map;
}

// `value` is read before `algorithm`, so when both are bad the error names `value`.
PyResult<InterchangeProjectChecksumRaw> checksum_from_python(PyObject* object) {
    FieldReader reader(object, "InterchangeProjectChecksumRaw");
    InterchangeProjectChecksumRaw checksum;
    PyResult<std::string> value = reader.field("value", pyapi::extract_text);
    if (!value) return std::unexpected(std::move(value.error()));
    PyResult<std::string> algorithm = reader.field("algorithm", pyapi::extract_text);
    if (!algorithm) return std::unexpected(std::move(algorithm.error()));
    // The initialiser is positional and both members are strings, so swapping the two would still
    // compile.
    return InterchangeProjectChecksumRaw{std::move(*value), std::move(*algorithm)};
}

// Each element goes through the full variant trial of `usage_from_python`.
PyResult<std::vector<Usage>> usage_list_from_python(PyObject* object) {
    return pyapi::extract_list<Usage>(object, usage_from_python);
}

// Moves a converted field into place, or hands its failure on.
#define BUNDRA_READ_FIELD(target, expression)                                                                          \
    do {                                                                                                               \
        auto read_value = (expression);                                                                                \
        if (!read_value) return std::unexpected(std::move(read_value.error()));                                        \
        target = std::move(*read_value);                                                                               \
    } while (false)

// `version_constraint` may be None but must be present: {"resource": "x"} alone fails this
// variant, and the trial moves on to the next.
PyResult<Usage> resource_usage(PyObject* object) {
    FieldReader reader(object, "InterchangeProjectUsageG::Resource");
    Usage::Resource form;
    BUNDRA_READ_FIELD(form.resource, reader.field("resource", pyapi::extract_text));
    BUNDRA_READ_FIELD(form.version_constraint, reader.field("version_constraint", pyapi::extract_optional_text));
    return Usage{std::move(form)};
}

// Directory and KparPath differ only in the key and member that hold their location, so the caller
// passes both. The key must belong to the member, as the compiler cannot check that pairing.
template <class Form>
PyResult<Usage> located_usage(PyObject* object, const char* record, const char* location_key,
                              std::string Form::*location) {
    FieldReader reader(object, record);
    Form form;
    BUNDRA_READ_FIELD(form.*location, reader.field(location_key, pyapi::extract_text));
    BUNDRA_READ_FIELD(form.publisher, reader.field("publisher", pyapi::extract_text));
    BUNDRA_READ_FIELD(form.name, reader.field("name", pyapi::extract_text));
    return Usage{std::move(form)};
}

// The whole object is the value of this variant. No key is read here, so the failure is worded for
// position 0 rather than for a named field.
PyResult<Usage> unknown_usage(PyObject* object) {
    auto json = unknown_usage_from_python(object);
    if (!json) {
        return std::unexpected(pyapi::error_caused_by(
            PyExc_TypeError, "failed to extract field InterchangeProjectUsageG::Unknown.0", std::move(json.error())));
    }
    return Usage{Usage::Unknown{std::move(*json)}};
}

// "TypeError: text, caused by KeyError: 'x'": the exception and its causes on one line.
std::string describe_failure(const PythonError& error) {
    // The outermost error comes first and its causes follow, the root cause last. A Resource whose
    // `resource` is a number starts with "TypeError: failed to extract field
    // InterchangeProjectUsageG::Resource.resource, caused by ".
    std::string text = fmt::format("{}: {}", pyapi::type_name_of(error.exception().get()), error.message());
    // PyException_GetCause returns a new reference, or null at the end of the chain, which stops
    // the loop. The next cause is fetched before the assignment lets go of the current one.
    for (Ref cause = Ref::steal(PyException_GetCause(error.exception().get())); cause;
         cause = Ref::steal(PyException_GetCause(cause.get())))
        text += fmt::format(", caused by {}: {}", pyapi::type_name_of(cause.get()), pyapi::str_text(cause.get()));
    return text;
}

// None, True and False are shared objects whose references this function does not own, hence
// `borrow` and not `steal`.
PyResult<Ref> bool_or_none(const std::optional<bool>& value) {
    if (!value) return Ref::borrow(Py_None);
    return Ref::borrow(*value ? Py_True : Py_False);
}

// `set_item` is given the conversion result unchecked, so a value that failed to convert and a
// failed insertion both surface through `set`.
PyResult<Ref> text_map_to_python(const OrderedMap<std::string>& map) {
    PyResult<Ref> dict = pyapi::new_dict();
    if (!dict) return dict;
    for (const auto& [key, value] : map)
        if (auto set = pyapi::set_item(dict->get(), key, pyapi::text_to_python(value)); !set)
            return std::unexpected(std::move(set.error()));
    return dict;
}

// The entries are functions that make their value when called. They capture by reference, which
// holds because `checksum` outlives the call.
PyResult<Ref> checksum_to_python(const InterchangeProjectChecksumRaw& checksum) {
    return pyapi::make_dict({
        {"value", [&] { return pyapi::text_to_python(checksum.value); }},
        {"algorithm", [&] { return pyapi::text_to_python(checksum.algorithm); }},
    });
}

// No checksum record becomes None, while a record without entries becomes an empty dict.
// `project_meta_from_python` keeps the same difference.
PyResult<Ref> checksums_to_python(const std::optional<OrderedMap<InterchangeProjectChecksumRaw>>& checksums) {
    if (!checksums) return Ref::borrow(Py_None);
    PyResult<Ref> dict = pyapi::new_dict();
    if (!dict) return dict;
    for (const auto& [path, checksum] : *checksums)
        if (auto set = pyapi::set_item(dict->get(), path, checksum_to_python(checksum)); !set)
            return std::unexpected(std::move(set.error()));
    return dict;
}

PyResult<Ref> usage_list_to_python(const std::vector<Usage>& usages) {
    return pyapi::build_python_list_of(usages, [](const Usage& usage) { return usage_to_python(usage); });
}

// `project_info_from_python` requires each of these keys, so dropping one here would make the dict
// unreadable on its way back.
PyResult<Ref> info_to_python(const InterchangeProjectInfoRaw& info) {
    return pyapi::make_dict({
        {"name", [&] { return pyapi::text_to_python(info.name); }},
        {"publisher", [&] { return pyapi::optional_text_to_python(info.publisher); }},
        {"description", [&] { return pyapi::optional_text_to_python(info.description); }},
        {"version", [&] { return pyapi::text_to_python(info.version); }},
        {"license", [&] { return pyapi::optional_text_to_python(info.license); }},
        {"maintainer", [&] { return pyapi::text_list_to_python(info.maintainer); }},
        {"website", [&] { return pyapi::optional_text_to_python(info.website); }},
        {"topic", [&] { return pyapi::text_list_to_python(info.topic); }},
        {"usage", [&] { return usage_list_to_python(info.usage); }},
    });
}

// The two flags have three states: an unset one is written as None and not as False, and it reads
// back as unset.
PyResult<Ref> meta_to_python(const InterchangeProjectMetadataRaw& meta) {
    return pyapi::make_dict({
        {"index", [&] { return text_map_to_python(meta.index); }},
        {"created", [&] { return pyapi::text_to_python(meta.created); }},
        {"metamodel", [&] { return pyapi::optional_text_to_python(meta.metamodel); }},
        {"includes_derived", [&] { return bool_or_none(meta.includes_derived); }},
        {"includes_implied", [&] { return bool_or_none(meta.includes_implied); }},
        {"checksum", [&] { return checksums_to_python(meta.checksum); }},
    });
}

} // namespace

// Fields are read in the order below, and the first bad one ends the read, so that order decides
// which error a caller sees for a dict with several faults.
PyResult<InterchangeProjectInfoRaw> project_info_from_python(PyObject* object) {
    FieldReader reader(object, "InterchangeProjectInfoG");
    InterchangeProjectInfoRaw info;
    BUNDRA_READ_FIELD(info.name, reader.field("name", pyapi::extract_text));
    BUNDRA_READ_FIELD(info.publisher, reader.field("publisher", pyapi::extract_optional_text));
    BUNDRA_READ_FIELD(info.description, reader.field("description", pyapi::extract_optional_text));
    BUNDRA_READ_FIELD(info.version, reader.field("version", pyapi::extract_text));
    BUNDRA_READ_FIELD(info.license, reader.field("license", pyapi::extract_optional_text));
    BUNDRA_READ_FIELD(info.maintainer, reader.field("maintainer", pyapi::extract_text_list));
    BUNDRA_READ_FIELD(info.website, reader.field("website", pyapi::extract_optional_text));
    BUNDRA_READ_FIELD(info.topic, reader.field("topic", pyapi::extract_text_list));
    BUNDRA_READ_FIELD(info.usage, reader.field("usage", usage_list_from_python));
    return info;
}

PyResult<InterchangeProjectMetadataRaw> project_meta_from_python(PyObject* object) {
    FieldReader reader(object, "InterchangeProjectMetadataG");
    InterchangeProjectMetadataRaw meta;
    // The lambda fixes the map's value type, which the template cannot deduce from its arguments.
    BUNDRA_READ_FIELD(meta.index, reader.field("index", [](PyObject* value) {
        return ordered_map_from_python<std::string>(value, pyapi::extract_text);
    }));
    BUNDRA_READ_FIELD(meta.created, reader.field("created", pyapi::extract_text));
    BUNDRA_READ_FIELD(meta.metamodel, reader.field("metamodel", pyapi::extract_optional_text));
    BUNDRA_READ_FIELD(meta.includes_derived, reader.field("includes_derived", pyapi::extract_optional_bool));
    BUNDRA_READ_FIELD(meta.includes_implied, reader.field("includes_implied", pyapi::extract_optional_bool));
    BUNDRA_READ_FIELD(
        meta.checksum,
        reader.field("checksum",
                     [](PyObject* value) -> PyResult<std::optional<OrderedMap<InterchangeProjectChecksumRaw>>> {
                         // None has to be caught before the map reader, which accepts nothing but
                         // a dict.
                         if (value == Py_None) return std::nullopt;
                         return ordered_map_from_python<InterchangeProjectChecksumRaw>(value, checksum_from_python);
                     }));
    return meta;
}

// The first variant that converts wins, and the converters that read named keys ignore extra ones.
// A dict that passes the shape check and has valid fields for both Resource and Directory
// therefore becomes a Resource.
PyResult<Usage> usage_from_python(PyObject* object) {
    using Variant = PyResult<Usage> (*)(PyObject*);
    // Order matters: Unknown asks for no particular key here, so it stands last and gets only what
    // the named forms refused. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    static constexpr std::pair<const char*, Variant> variants[] = {
        {"Resource", &resource_usage},
        {"Directory",
         [](PyObject* o) {
             return located_usage<Usage::Directory>(o, "InterchangeProjectUsageG::Directory", "dir",
                                                    &Usage::Directory::dir);
         }},
        {"KparPath",
         [](PyObject* o) {
             return located_usage<Usage::KparPath>(o, "InterchangeProjectUsageG::KparPath", "kpar_path",
                                                   &Usage::KparPath::kpar_path);
         }},
        {"Unknown", &unknown_usage},
    };
    // A shape no variant could hold is refused as itself, not as a failure of every variant.
    if (auto shape = check_usage_shape(object); !shape) return std::unexpected(std::move(shape.error()));
    // Collects one line per refused variant below this heading, four when nothing fits. It is
    // dropped as soon as a variant succeeds.
    std::string message =
        "failed to extract enum InterchangeProjectUsageG ('Resource | Directory | KparPath | Unknown')";
    for (const auto& [name, convert] : variants) {
        PyResult<Usage> usage = convert(object);
        if (usage) return usage;
        message += fmt::format("\n- variant {} ({}): {}", name, name, describe_failure(usage.error()));
    }
    return std::unexpected(PythonError::make(PyExc_TypeError, message));
}

// The metadata is converted only once the information dict exists; a failure there releases that
// dict through its `Ref`.
PyResult<Ref> project_model_to_python(const InterchangeProjectInfoRaw& info,
                                      const InterchangeProjectMetadataRaw& metadata) {
    PyResult<Ref> info_dict = info_to_python(info);
    if (!info_dict) return info_dict;
    PyResult<Ref> meta_dict = meta_to_python(metadata);
    if (!meta_dict) return meta_dict;
    // PyTuple_Pack takes references of its own, so the two dicts still release theirs normally. It
    // returns null with the Python error set, which is fetched into the result.
    Ref pair = Ref::steal(PyTuple_Pack(2, info_dict->get(), meta_dict->get()));
    if (!pair) return pyapi::fetch_error();
    return pair;
}

// The dict carries no variant name. Its keys alone tell the form, and `usage_from_python` relies
// on them to find it again.
PyResult<Ref> usage_to_python(const Usage& usage) {
    return std::visit(
        [](const auto& form) -> PyResult<Ref> {
            using Form = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<Form, Usage::Unknown>) {
                return unknown_usage_to_python(form.object);
            } else if constexpr (std::is_same_v<Form, Usage::Resource>) {
                return pyapi::make_dict({
                    {"resource", [&] { return pyapi::text_to_python(form.resource); }},
                    {"version_constraint", [&] { return pyapi::optional_text_to_python(form.version_constraint); }},
                });
            } else {
                // This branch serves both remaining forms, Directory and KparPath. A new form
                // added to the variant would land here too and needs a branch of its own unless it
                // has the same members.
                constexpr bool directory = std::is_same_v<Form, Usage::Directory>;
                const std::string* location = nullptr;
                // The choice must be made at compile time, since neither form has the other's
                // location member.
                if constexpr (directory)
                    location = &form.dir;
                else
                    location = &form.kpar_path;
                return pyapi::make_dict({
                    {directory ? "dir" : "kpar_path", [&] { return pyapi::text_to_python(*location); }},
                    {"publisher", [&] { return pyapi::text_to_python(form.publisher); }},
                    {"name", [&] { return pyapi::text_to_python(form.name); }},
                });
            }
        },
        usage.form);
}

// The list is built in full before it is stored, and a usage that fails to convert is reported
// through `set_item`.
PyResult<void> set_usage_item(PyObject* dict, const std::vector<Usage>& usages) {
    return pyapi::set_item(dict, "usage", usage_list_to_python(usages));
}

// An absent publisher is stored as None and the key is kept, because `project_info_from_python`
// refuses a dict without it.
PyResult<void> py_dict_set_publisher(PyObject* dict, const std::optional<std::string>& publisher) {
    return pyapi::set_item(dict, "publisher", pyapi::optional_text_to_python(publisher));
}

// The views are read during the call only, so the caller's text need not outlive it.
PyResult<Ref> iri_version_to_python(std::string_view iri, std::string_view version) {
    return pyapi::make_dict({
        {"iri", [&] { return pyapi::text_to_python(iri); }},
        {"version", [&] { return pyapi::text_to_python(version); }},
    });
}

} // namespace bundra::py
