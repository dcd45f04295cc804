#pragma once

#include "platform/pubgrub/derivation_tree.hpp"

#include <memory>
#include <optional>
#include <unordered_map>

namespace platform::pubgrub {

namespace detail {

template <class P, VersionSet VS>
class NoVersionsCollapser {
public:
    using Tree = DerivationTree<P, VS>;
    using TreePtr = DerivationTreePtr<P, VS>;

    TreePtr collapse(const TreePtr& tree) {
        if (tree->external()) return tree;
        if (auto found = done_.find(tree.get()); found != done_.end()) return found->second;
        TreePtr result = std::make_shared<const Tree>(collapse_derived(*tree->derived()));
        done_.emplace(tree.get(), result);
        return result;
    }

private:
    Tree collapse_derived(const Derived<P, VS>& derived) {
        if (const auto* missing = no_versions(*derived.cause1)) return absorb(derived, *missing, derived.cause2, true);
        if (const auto* missing = no_versions(*derived.cause2)) return absorb(derived, *missing, derived.cause1, false);
        Derived<P, VS> copy = derived;
        copy.cause1 = collapse(derived.cause1);
        copy.cause2 = collapse(derived.cause2);
        return Tree{copy};
    }

    // Replaces `derived` by its sibling cause with the missing versions folded in: an external
    // sibling widens its version set; a derived sibling lends its causes to this node, whose
    // terms already are the sibling's with the missing versions added. Only the root
    // requirement cannot take them, and the node is kept.
    Tree absorb(const Derived<P, VS>& derived, const NoVersions<P, VS>& missing, const TreePtr& sibling,
                bool missing_is_first) {
        TreePtr collapsed = collapse(sibling);
        if (const auto* inner = collapsed->derived()) {
            return Tree{Derived<P, VS>{derived.terms, derived.shared_id, inner->cause1, inner->cause2}};
        }
        if (auto merged = merge(*collapsed->external(), missing)) return Tree{*merged};
        Derived<P, VS> copy = derived;
        (missing_is_first ? copy.cause2 : copy.cause1) = collapsed;
        return Tree{copy};
    }

    static const NoVersions<P, VS>* no_versions(const Tree& tree) {
        const auto* external = tree.external();
        return external ? std::get_if<NoVersions<P, VS>>(external) : nullptr;
    }

    static std::optional<External<P, VS>> merge(const External<P, VS>& external, const NoVersions<P, VS>& missing) {
        if (const auto* other = std::get_if<NoVersions<P, VS>>(&external)) {
            if (other->package != missing.package) return std::nullopt;
            return NoVersions<P, VS>{other->package, set_union(other->versions, missing.versions)};
        }
        if (const auto* dependency = std::get_if<FromDependencyOf<P, VS>>(&external)) {
            FromDependencyOf<P, VS> merged = *dependency;
            if (merged.package == missing.package) {
                merged.versions = set_union(merged.versions, missing.versions);
            } else if (merged.dependency == missing.package) {
                merged.dependency_versions = set_union(merged.dependency_versions, missing.versions);
            } else {
                return std::nullopt;
            }
            return merged;
        }
        if (const auto* unavailable = std::get_if<UnavailableDependencies<P, VS>>(&external)) {
            if (unavailable->package != missing.package) return std::nullopt;
            UnavailableDependencies<P, VS> merged = *unavailable;
            merged.versions = set_union(merged.versions, missing.versions);
            return merged;
        }
        return std::nullopt; // the root requirement has no version set to widen
    }

    std::unordered_map<const Tree*, TreePtr> done_;
};

} // namespace detail

// Folds every "no versions" fact into the sibling it was resolved with, widening the sibling's
// version set by union (a derived sibling: the conclusion it leads to). Worth doing when the provider only answers "no
// version" for versions that do not exist: the facts then add nothing a reader needs. Shared nodes stay shared.
template <class P, VersionSet VS>
DerivationTree<P, VS> collapse_no_versions(const DerivationTree<P, VS>& tree) {
    if (tree.external()) return tree;
    detail::NoVersionsCollapser<P, VS> collapser;
    return *collapser.collapse(std::make_shared<const DerivationTree<P, VS>>(tree));
}

} // namespace platform::pubgrub
