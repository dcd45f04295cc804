#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_steps.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

struct UsageCandidate {
    std::optional<std::string> name;
    std::optional<std::string> short_name;
    bridge::Usage usage;
};

// An element's usages outside the standard library, or nothing for an element that is neither
// a definition nor a usage.
using UsageCandidates = std::optional<std::vector<UsageCandidate>>;

// The candidates of each element asked for, read once for as long as the cache lives (one
// render, or one row of the applicability check); entries are never refreshed.
class UsageCandidateCache {
public:
    const UsageCandidates* find(const bridge::ElementId& id) const {
        auto found = entries_.find(id);
        return found == entries_.end() ? nullptr : &found->second;
    }
    const UsageCandidates& store(const bridge::ElementId& id, UsageCandidates candidates) {
        return entries_.insert_or_assign(id, std::move(candidates)).first->second;
    }

private:
    ElementIdMap<UsageCandidates> entries_;
};

// The list a navigation gives, or nothing when the element is of the wrong class.
using Navigation = std::optional<std::vector<bridge::Element>>;

pyapi::PyResult<const UsageCandidates*> usage_candidates(UsageCandidateCache& cache, bridge::ElementRef element);

struct NameFilter {
    std::string_view text;
    std::uint8_t name_type;
};

// The element's usages of the kind (`UsageKind` index), optionally filtered by name.
pyapi::PyResult<Navigation> navigate_usages(bridge::ElementRef element, std::uint8_t kind, bool include_subtypes,
                                            std::optional<NameFilter> name_filter, UsageCandidateCache& cache);

// The constraint usages of a requirement that its memberships mark with the kind
// (`RequirementConstraintKindQV` index).
pyapi::PyResult<Navigation> navigate_requirement_constraints(bridge::ElementRef element, std::uint8_t kind,
                                                             UsageCandidateCache& cache);

// The general elements reached through explicit specializations, breadth first, each once and
// never the element itself; `depth` -1 is unbounded.
pyapi::PyResult<Navigation> navigate_heritage(bridge::ElementRef element, std::int64_t depth);

// The targets of the type's explicit (not implied) specializations, in order; only those of its
// feature typings when `typings_only`.
pyapi::PyResult<std::vector<bridge::Element>> explicit_heritage_targets(bridge::TypeRef type, bool typings_only);

} // namespace quarve::tables
