#pragma once

#include "platform/pubgrub/term.hpp"
#include "platform/pubgrub/version_set.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::pubgrub {

// The facts the solver starts from; every derived fact is proven from these.

// The root package must be selected at the root version.
template <class P, VersionSet VS>
struct NotRoot {
    P package;
    VersionOf<VS> version;
};

// The provider had no version of `package` to offer in `versions`.
template <class P, VersionSet VS>
struct NoVersions {
    P package;
    VS versions;
};

// `package` at any of `versions` needs `dependency` at one of `dependency_versions`.
template <class P, VersionSet VS>
struct FromDependencyOf {
    P package;
    VS versions;
    P dependency;
    VS dependency_versions;
};

// The provider could not say what `package` at `versions` depends on.
template <class P, VersionSet VS>
struct UnavailableDependencies {
    P package;
    VS versions;
    std::string reason;
};

template <class P, VersionSet VS>
using External =
    std::variant<NotRoot<P, VS>, NoVersions<P, VS>, FromDependencyOf<P, VS>, UnavailableDependencies<P, VS>>;

template <class P, VersionSet VS>
struct DerivationTree;

template <class P, VersionSet VS>
using DerivationTreePtr = std::shared_ptr<const DerivationTree<P, VS>>;

// An incompatibility the solver learned by resolving its two causes: the selection `terms`
// describes (all terms holding at once) is impossible. A node that proves more than one
// other node is shared between them and carries a `shared_id`, so reports can refer back.
template <class P, VersionSet VS>
struct Derived {
    std::vector<std::pair<P, Term<VS>>> terms;
    std::optional<std::size_t> shared_id;
    DerivationTreePtr<P, VS> cause1;
    DerivationTreePtr<P, VS> cause2;
};

// Why version solving failed: a proof whose root says that the root package cannot be selected.
template <class P, VersionSet VS>
struct DerivationTree {
    std::variant<External<P, VS>, Derived<P, VS>> node;

    const External<P, VS>* external() const { return std::get_if<External<P, VS>>(&node); }
    const Derived<P, VS>* derived() const { return std::get_if<Derived<P, VS>>(&node); }
};

} // namespace platform::pubgrub
