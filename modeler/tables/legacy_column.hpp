#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The members of the legacy `ColumnType`; nothing when the library lacks what it needs, when
// `ColumnType` lies outside the library document `library_url` (with a debug event) or when it
// has none of its members.
TablesResult<std::optional<LegacyVocabulary>> read_legacy_vocabulary(bridge::ModelRef model,
                                                                     std::string_view library_url);

// The `ConstraintType` index the column's own `constraintType` attribute refers to.
TablesResult<std::optional<std::uint8_t>> read_legacy_constraint_type(bridge::NamespaceRef column,
                                                                      const LegacyVocabulary& vocabulary);

// The legacy attributes of a column, each optional.
struct LegacyAttributes {
    std::optional<std::string> attribute_name;
    std::optional<std::string> feature_name;
    std::optional<std::string> documentation_name;
    std::optional<std::string> constraint_name;
    std::optional<std::string> constraint_language;
    std::optional<std::uint8_t> constraint_type;
};

// A legacy column mapped to the current notation.
struct LegacyColumn {
    std::vector<ChainStep> steps;
    std::string deprecation_note;
    ColRep representation = col_rep::qualified_name;
    std::optional<std::string> representation_argument;
    std::optional<std::string> problem;
};

LegacyColumn legacy_column_chain(std::uint8_t column_type, const LegacyAttributes& attributes);

} // namespace quarve::tables
