#pragma once

#include "modeler/tables/tables_error.hpp"

#include <expected>

namespace quarve::tables {

// What the tables engine's operations return. A bridge failure (`pyapi::PythonError`) converts
// to the error's Python variant on return.
template <class T>
using TablesResult = std::expected<T, TablesError>;

} // namespace quarve::tables
