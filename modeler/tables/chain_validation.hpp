#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/support_routines.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarve::tables {

// The deepest nesting a column's chain may reach (levels 0 to 64 are accepted).
inline constexpr int max_chain_depth = 64;

// The class of one chain expression.
namespace chain_node {
struct Anchor {
    bridge::Feature feature;
};
struct NamedRef {
    bridge::Feature ref;
    bridge::Expression value;
};
struct Call {
    bridge::InvocationExpression invocation;
};
struct NotANode {};
} // namespace chain_node
using ChainNode = std::variant<chain_node::Anchor, chain_node::NamedRef, chain_node::Call, chain_node::NotANode>;

pyapi::PyResult<ChainNode> classify_chain_node(bridge::ExpressionRef expression, const ChainVocabulary& vocabulary);

// The display name of the invocation's instantiated type; "<anonymous>" when it has none,
// "<unresolved step>" without an instantiated type.
pyapi::PyResult<std::string> calculation_display_name(bridge::InvocationExpressionRef invocation);

// The family and form of a library calculation, nothing when it is none.
pyapi::PyResult<std::optional<CalculationEntry>> lookup_chain_calculation(bridge::ElementRef calculation,
                                                                          const ChainVocabulary& vocabulary);

// Whether the feature is `target` itself or specializes it.
pyapi::PyResult<bool> feature_is_or_specializes(bridge::FeatureRef feature, bridge::ElementRef target);

// Walks a chain expression, appending one call per call, innermost first; gives the anchor
// feature. `expanding` is the named ref whose value the expression is.
pyapi::PyResult<ProblemOr<bridge::Feature>> validate_chain_structure(bridge::ExpressionRef expression,
                                                                     std::optional<bridge::FeatureRef> expanding,
                                                                     const ChainVocabulary& vocabulary, int depth,
                                                                     std::vector<ChainCall>& calls,
                                                                     ElementIdSet& visited);

// One call with its literal parameters checked.
pyapi::PyResult<ProblemOr<ChainStep>> check_chain_call_arity(const ChainCall& call, const ChainVocabulary& vocabulary);
pyapi::PyResult<ProblemOr<std::vector<ChainStep>>> compile_chain_steps(const std::vector<ChainCall>& calls,
                                                                       const ChainVocabulary& vocabulary);

// The column's `columnFeature`: the first feature of that name in its body, else among its
// features.
pyapi::PyResult<std::optional<bridge::Feature>> read_column_feature(bridge::NamespaceRef column);

struct ColumnChain {
    std::vector<ChainCall> calls;
    bridge::Feature anchor;
};

// The checked calls of a column feature's chain; empty, from `baseViewElement`, when the feature
// has no value.
pyapi::PyResult<ProblemOr<ColumnChain>> read_column_chain(bridge::FeatureRef feature,
                                                          const ChainVocabulary& vocabulary);

// The note for a `featureRepresentation` bound with `=`.
std::string representation_deprecation_note(std::optional<std::string_view> member);

} // namespace quarve::tables
