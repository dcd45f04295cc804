/*
 * Walks the cause links of a finished solve twice from one incompatibility: first to count how
 * many causes name each id, then to build nodes, causes before the derivation that uses them. The
 * second walk needs the finished counts, because they decide which nodes carry an id. Counts and
 * nodes are indexed by incompatibility id and sized at construction, so the store must already
 * hold whatever the root reaches. Both stay filled after a build, so each root needs a fresh
 * builder.
 */
#pragma once

#include "platform/pubgrub/derivation_tree.hpp"
#include "platform/pubgrub/detail/incompatibility_store.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace platform::pubgrub::detail {

// Turns the incompatibility that ended the solve into the public derivation tree. Each
// incompatibility becomes one node however often it is used; nodes used more than once get
// their id as `shared_id`. Iterative, so long chains of derivations cannot exhaust the stack.
template <class P, VersionSet VS>
class DerivationBuilder {
public:
    using Tree = DerivationTree<P, VS>;
    using TreePtr = DerivationTreePtr<P, VS>;

    DerivationBuilder(const IncompatibilityStore<VS>& store, const PackageInterner<P>& packages)
        : store_(store), packages_(packages), uses_(store.size(), 0), nodes_(store.size()) {}

    // With facts 0, 1, 2 and derivations 3 = (0, 1) and 4 = (3, 2), root 4 builds 0, 1, 3, 2, 4. A
    // derivation is pushed back with `causes_built` set, below its causes, so it surfaces again
    // only once both have nodes.
    Tree build(IncompatibilityId root) {
        count_uses(root);
        std::vector<std::pair<IncompatibilityId, bool>> pending{{root, false}};
        while (!pending.empty()) {
            auto [id, causes_built] = pending.back();
            pending.pop_back();
            // An id can be waiting on the stack several times when derivations share it; the first
            // one popped with its causes ready builds the node and the rest stop here.
            if (nodes_[id]) continue;
            const DerivedCause* derived = store_[id].derived();
            if (derived && !causes_built) {
                pending.emplace_back(id, true);
                pending.emplace_back(derived->cause2, false);
                pending.emplace_back(derived->cause1, false);
                continue;
            }
            nodes_[id] = std::make_shared<const Tree>(node(id));
        }
        return *nodes_[root];
    }

private:
    // Counts cause links, not paths from the root: an id's own causes are followed only when its
    // count leaves 0, so a shared derivation adds to its causes once. If 4 = (3, 2) and 5 = (3,
    // 4), root 5 gives id 3 a count of 2.
    void count_uses(IncompatibilityId root) {
        std::vector<IncompatibilityId> pending{root};
        while (!pending.empty()) {
            const IncompatibilityId id = pending.back();
            pending.pop_back();
            const DerivedCause* derived = store_[id].derived();
            if (!derived) continue;
            for (const IncompatibilityId cause : {derived->cause1, derived->cause2}) {
                if (uses_[cause]++ == 0) pending.push_back(cause);
            }
        }
    }

    Tree node(IncompatibilityId id) const {
        const Incompatibility<VS>& incompatibility = store_[id];
        return std::visit([&](const auto& cause) { return convert(id, incompatibility, cause); },
                          incompatibility.cause);
    }

    // Needs the nodes of both causes in place, which the order in `build` ensures; an unbuilt
    // cause would leave a null pointer in the tree.
    Tree convert(IncompatibilityId id, const Incompatibility<VS>& incompatibility, const DerivedCause& cause) const {
        Derived<P, VS> derived;
        for (const auto& [package, term] : incompatibility.terms)
            derived.terms.emplace_back(name(package), term);
        if (uses_[id] > 1) derived.shared_id = id;
        derived.cause1 = nodes_[cause.cause1];
        derived.cause2 = nodes_[cause.cause2];
        return Tree{std::move(derived)};
    }
    Tree convert(IncompatibilityId, const Incompatibility<VS>&, const NotRootCause<VS>& cause) const {
        return external(NotRoot<P, VS>{name(cause.package), cause.version});
    }
    Tree convert(IncompatibilityId, const Incompatibility<VS>&, const NoVersionsCause<VS>& cause) const {
        return external(NoVersions<P, VS>{name(cause.package), cause.versions});
    }
    Tree convert(IncompatibilityId, const Incompatibility<VS>& incompatibility, const DependencyCause<VS>& cause) const {
        // The cause keeps a single version, so it is widened to a one-version set here; the
        // dependency's versions come from its term unless they were kept apart.
        return external(FromDependencyOf<P, VS>{name(cause.package), VS::singleton(cause.version),
                                                name(cause.dependency), dependency_versions(incompatibility, cause)});
    }
    Tree convert(IncompatibilityId, const Incompatibility<VS>&, const UnavailableCause<VS>& cause) const {
        return external(UnavailableDependencies<P, VS>{name(cause.package), cause.versions, cause.reason});
    }

    static Tree external(External<P, VS> fact) { return Tree{std::move(fact)}; }
    const P& name(PackageId package) const { return packages_.package(package); }

    const IncompatibilityStore<VS>& store_;
    const PackageInterner<P>& packages_;
    std::vector<std::uint32_t> uses_;
    // Null until the id is built, which also serves as the visited mark.
    std::vector<TreePtr> nodes_;
};

} // namespace platform::pubgrub::detail
