#pragma once

#include "modeler/bridge/sequence_extraction.hpp"

namespace quarve::bridge {

// `model.nodes(cls, **keywords)`, raw.
pyapi::PyResult<pyapi::Ref> model_nodes_raw(ModelRef model, pyapi::Borrowed cls, pyapi::Borrowed keywords);
// Every view usage / package of the model: `list(model.nodes(cls, include_subtypes=True))`.
pyapi::PyResult<std::vector<ViewUsage>> model_view_usages(ModelRef model);
pyapi::PyResult<std::vector<Package>> model_packages(ModelRef model);

} // namespace quarve::bridge
