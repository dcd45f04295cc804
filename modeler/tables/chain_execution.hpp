#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/usage_navigation.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quarve::tables {

namespace step_result {
struct Values {
    std::vector<bridge::Element> elements;
    // The step kept only the first of two or more elements.
    bool truncated = false;
};
struct NotApplicable {
    std::string calculation;
    std::string type_name;
    std::optional<std::string> element_label;
};
} // namespace step_result
using StepResult = std::variant<step_result::Values, step_result::NotApplicable>;

// One branch a chain produced.
struct ChainOutcome {
    // The elements the `Fan` steps chose on this branch, in chain order.
    std::vector<bridge::Element> path;
    StepResult result;
    // The element the producing step was applied to.
    std::optional<bridge::Element> input;
    // The producing step was the last one, or the chain is empty.
    bool complete = false;
    // A usage reached mid-chain is inherited rather than owned by the element it came from.
    bool owned_elsewhere = false;
    // For an empty result of a last `NamedUsage` step: the element has a feature of that name
    // (an inherited one), so a value could be given to it.
    bool feature_exists = false;
};

pyapi::PyResult<StepResult> execute_navigation_step(bridge::ElementRef element, const ChainStep& step,
                                                    UsageCandidateCache& cache);

// Runs the steps from the element, appending one outcome per branch; outcomes emitted before a
// failure stay in `outcomes`.
TablesResult<void> execute_chain(bridge::ElementRef element, std::span<const ChainStep> steps,
                                 const std::vector<bridge::Element>& path, bool truncated,
                                 std::optional<bridge::ElementRef> input, bool owned_elsewhere,
                                 UsageCandidateCache& cache, std::vector<ChainOutcome>& outcomes);

// Whether the step is a `NamedUsage` step and the element has a feature (owned or inherited) of
// the name the step looks for.
TablesResult<bool> has_feature_named_by(bridge::ElementRef element, const ChainStep& step);

// False without an owner, else whether the owner is another element than `reference`.
pyapi::PyResult<bool> is_owned_elsewhere(bridge::ElementRef element, bridge::ElementRef reference);

using ColumnView = std::pair<std::string, bridge::ViewUsage>;

// The named view usages among the view's features that specialize the library's `columnViews`;
// a user column that specializes the library's tree column replaces it.
TablesResult<std::vector<ColumnView>> collect_column_views(bridge::ViewUsageRef view,
                                                           const ViewDefinitions& definitions);

} // namespace quarve::tables
