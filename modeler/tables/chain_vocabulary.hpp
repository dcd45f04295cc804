#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/tables_result.hpp"

#include <optional>

namespace quarve::tables {

// The navigation calculations, enumeration members and representations of the view library;
// nothing when the library, its `ContentView` or `baseViewElement` is missing. Maps whose
// enumeration or package the library lacks stay empty.
TablesResult<std::optional<ChainVocabulary>> read_chain_vocabulary(bridge::ModelRef model);

} // namespace quarve::tables
