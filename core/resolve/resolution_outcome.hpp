#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace bundra::resolve {

// The answers a resolver gives for one usage. A reason is a lower-case text without a final
// full stop. A resolver's own failure is never an outcome: it is the error of its resolve.
namespace outcome {
// The resolver knows the usage; the sequence yields its candidates (possibly none).
template <class Candidates>
struct Resolved {
    Candidates candidates;
};
// The resolver does not handle usages of this kind.
struct UnsupportedUsageType {
    std::string reason;
};
// The resolver handles the kind but has no project for this usage.
struct NotFound {
    std::string reason;
};
// The resolver handles the kind and refuses this usage.
struct Unresolvable {
    std::string reason;
};
} // namespace outcome

template <class Candidates>
class ResolutionOutcome {
public:
    using Resolved = outcome::Resolved<Candidates>;
    using UnsupportedUsageType = outcome::UnsupportedUsageType;
    using NotFound = outcome::NotFound;
    using Unresolvable = outcome::Unresolvable;
    using Variant = std::variant<Resolved, UnsupportedUsageType, NotFound, Unresolvable>;

    template <class V>
    requires std::constructible_from<Variant, V&&> ResolutionOutcome(V&& variant) // NOLINT(google-explicit-constructor)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    Variant& variant() { return variant_; }

    // The candidate sequence when resolved, else null.
    Candidates* candidates() {
        auto* resolved = std::get_if<Resolved>(&variant_);
        return resolved ? &resolved->candidates : nullptr;
    }

    // The reason of any answer but `Resolved`, else null.
    const std::string* reason() const { return const_cast<ResolutionOutcome&>(*this).reason(); }
    std::string* reason() {
        return std::visit(
            []<class V>(V& v) -> std::string* {
                if constexpr (std::is_same_v<V, Resolved>)
                    return nullptr;
                else
                    return &v.reason;
            },
            variant_);
    }

    // The same answer over other candidates: `convert` turns a resolved sequence; reasons pass.
    template <class Convert>
    auto map_candidates(Convert&& convert) && {
        using Other = std::decay_t<decltype(convert(std::declval<Candidates&&>()))>;
        return std::visit(
            [&]<class V>(V&& v) -> ResolutionOutcome<Other> {
                if constexpr (std::is_same_v<std::decay_t<V>, Resolved>)
                    return outcome::Resolved<Other>{convert(std::move(v.candidates))};
                else
                    return std::move(v);
            },
            std::move(variant_));
    }

private:
    Variant variant_;
};

} // namespace bundra::resolve
