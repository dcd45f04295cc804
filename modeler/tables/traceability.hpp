#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The kinds of link a matrix relates its rows and columns by.
enum class TraceabilityKind : std::uint8_t { Allocation = 0, Connection = 1, Derivation = 2 };

// "Allocation", "Connection" or "Derivation".
std::string_view traceability_kind_name(TraceabilityKind kind);

// `Allocation` for an allocation usage (tested first: every allocation is a connection too),
// `Connection` for another connection usage, derivations included; nothing otherwise.
TablesResult<std::optional<TraceabilityKind>> traceability_kind(bridge::ElementRef element);

// Appends a link of the package class `class_name` ("ConnectionUsage", "AllocationUsage") to
// `scope` whose first end subsets `source` and second end subsets `target` (one feature, or a
// chain of several). `package` is the module `_quarve`. What was appended stays on failure.
TablesResult<bridge::ConnectorAsUsage> append_traceability(pyapi::Borrowed package,
                                                           const std::vector<bridge::Feature>& source,
                                                           const std::vector<bridge::Feature>& target,
                                                           bridge::NamespaceRef scope, std::string_view class_name);

// Appends a connection marked `#derivation` whose ends carry `#original` (subsetting `source`)
// and `#derive` (subsetting `target`). Fails before appending anything when the model lacks one
// of the three metadata definitions.
TablesResult<bridge::ConnectionUsage> append_derivation(bridge::ModelRef model, bridge::NamespaceRef scope,
                                                        const std::vector<bridge::Feature>& source,
                                                        const std::vector<bridge::Feature>& target);

// Appends one end to a derivation connection, marked with `metadata_definition` and subsetting
// `chain`.
TablesResult<bridge::Usage> append_derivation_end(bridge::ConnectionUsageRef connection,
                                                  const std::vector<bridge::Feature>& chain,
                                                  bridge::MetadataDefinitionRef metadata_definition);

// The first metadata definition of the standard library and external documents whose declared
// short name is `short_name`.
TablesResult<std::optional<bridge::MetadataDefinition>> find_metadata_definition(bridge::ModelRef model,
                                                                                 std::string_view short_name);

// The internal error for a model without the `derive` metadata definition.
TablesError derive_metadata_missing_error();

} // namespace quarve::tables
