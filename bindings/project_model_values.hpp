#pragma once

#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "pyapi/python_error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::py {

// `.project.json` and `.meta.json` records as plain dicts, keys in snake_case. Every key is
// required on the way in (also those whose value may be None); nothing is validated here.
pyapi::PyResult<model::InterchangeProjectInfoRaw> project_info_from_python(PyObject* object);
pyapi::PyResult<model::InterchangeProjectMetadataRaw> project_meta_from_python(PyObject* object);
pyapi::PyResult<model::InterchangeProjectUsageRaw> usage_from_python(PyObject* object);

// (information dict, metadata dict).
pyapi::PyResult<pyapi::Ref> project_model_to_python(const model::InterchangeProjectInfoRaw& info,
                                                    const model::InterchangeProjectMetadataRaw& metadata);
pyapi::PyResult<pyapi::Ref> usage_to_python(const model::InterchangeProjectUsageRaw& usage);
// Sets `dict["usage"]` to the list of usage dicts.
pyapi::PyResult<void> set_usage_item(PyObject* dict, const std::vector<model::InterchangeProjectUsageRaw>& usages);

// Sets `dict["publisher"]` to the text, or None when there is none.
pyapi::PyResult<void> py_dict_set_publisher(PyObject* dict, const std::optional<std::string>& publisher);
// {"iri": …, "version": …}.
pyapi::PyResult<pyapi::Ref> iri_version_to_python(std::string_view iri, std::string_view version);

} // namespace bundra::py
