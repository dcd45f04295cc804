#pragma once

#include "platform/error/internal_error.hpp"
#include "platform/pubgrub/detail/package_interner.hpp"
#include "platform/pubgrub/term.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::pubgrub::detail {

using IncompatibilityId = std::uint32_t;

template <VersionSet VS>
struct NotRootCause {
    PackageId package;
    VersionOf<VS> version;
};

template <VersionSet VS>
struct NoVersionsCause {
    PackageId package;
    VS versions;
};

// The depending version alone is kept (not a set of it), and the dependency's versions are
// read from its term: two allocations less per dependency the solve meets. They are kept apart
// only where the terms do not hold them as given: a self-dependency merges both into one term,
// and an empty set leaves no term.
template <VersionSet VS>
struct DependencyCause {
    PackageId package;
    VersionOf<VS> version;
    PackageId dependency;
    std::optional<VS> versions_apart;
};

template <VersionSet VS>
struct UnavailableCause {
    PackageId package;
    VS versions;
    std::string reason;
};

struct DerivedCause {
    IncompatibilityId cause1;
    IncompatibilityId cause2;
};

template <VersionSet VS>
using IncompatibilityCause =
    std::variant<NotRootCause<VS>, NoVersionsCause<VS>, DependencyCause<VS>, UnavailableCause<VS>, DerivedCause>;

template <VersionSet VS>
using PackageTerms = std::vector<std::pair<PackageId, Term<VS>>>;

// A set of terms that must not all hold at once, with the reason it is known.
// Each package appears at most once; terms that hold for any selection are left out.
template <VersionSet VS>
struct Incompatibility {
    PackageTerms<VS> terms;
    IncompatibilityCause<VS> cause;

    const DerivedCause* derived() const { return std::get_if<DerivedCause>(&cause); }

    // Never satisfied, so it can never take part in a conflict.
    bool is_vacuous() const {
        return std::ranges::any_of(terms, [](const auto& entry) { return entry.second.is_never(); });
    }
};

// Adds `term` for `package` to `terms`: intersected with an existing term of the package
// (both must hold), dropped when the result holds for any selection.
template <VersionSet VS>
void add_term(PackageTerms<VS>& terms, PackageId package, Term<VS> term) {
    auto existing = std::ranges::find(terms, package, &std::pair<PackageId, Term<VS>>::first);
    if (existing == terms.end()) {
        if (!term.is_any()) terms.emplace_back(package, std::move(term));
        return;
    }
    existing->second = existing->second.intersection(term);
    if (existing->second.is_any()) terms.erase(existing);
}

template <VersionSet VS>
Incompatibility<VS> not_root(PackageId root, const VersionOf<VS>& version) {
    return {{{root, Term<VS>::exactly(version).negate()}}, NotRootCause<VS>{root, version}};
}

template <VersionSet VS>
Incompatibility<VS> no_versions(PackageId package, const VS& versions) {
    return {{{package, Term<VS>{true, versions}}}, NoVersionsCause<VS>{package, versions}};
}

template <VersionSet VS>
Incompatibility<VS> unavailable(PackageId package, const VersionOf<VS>& version, std::string reason) {
    return {{{package, Term<VS>::exactly(version)}}, UnavailableCause<VS>{package, VS::singleton(version), reason}};
}

template <VersionSet VS>
Incompatibility<VS> from_dependency(PackageId package, const VersionOf<VS>& version, PackageId dependency,
                                    const VS& dependency_versions) {
    Term<VS> needed{false, dependency_versions};
    std::optional<VS> versions_apart;
    if (package == dependency || needed.is_any()) versions_apart = dependency_versions;
    Incompatibility<VS> result{{}, DependencyCause<VS>{package, version, dependency, std::move(versions_apart)}};
    result.terms.reserve(2);
    add_term(result.terms, package, Term<VS>::exactly(version));
    add_term(result.terms, dependency, std::move(needed));
    return result;
}

// The versions of the dependency that `incompatibility`, of `cause`, asks for.
template <VersionSet VS>
const VS& dependency_versions(const Incompatibility<VS>& incompatibility, const DependencyCause<VS>& cause) {
    if (cause.versions_apart) return *cause.versions_apart;
    const auto term = std::ranges::find(incompatibility.terms, cause.dependency, &std::pair<PackageId, Term<VS>>::first);
    if (term == incompatibility.terms.end()) throw InternalError("pubgrub: a dependency lost its term");
    return term->second.set;
}

// Resolution of two incompatibilities on `package`: if the first needs `t1` and the second
// `t2` for that package, some selection of it satisfies one of them unless `t1 ∪ t2` fails,
// so the rest of both, together with `t1 ∪ t2`, is impossible too. `derivation` names the two as
// they are stored.
template <VersionSet VS>
Incompatibility<VS> prior_cause(const Incompatibility<VS>& conflict, const Incompatibility<VS>& cause,
                                DerivedCause derivation, PackageId package) {
    Incompatibility<VS> result{{}, derivation};
    std::optional<Term<VS>> resolved;
    int resolved_count = 0; // a side without a term on `package` accepts any selection of it
    result.terms.reserve(conflict.terms.size() + cause.terms.size());
    const auto take = [&](const PackageTerms<VS>& terms) {
        for (const auto& [id, term] : terms) {
            if (id != package) {
                add_term(result.terms, id, term);
            } else {
                resolved = resolved ? resolved->union_with(term) : term;
                ++resolved_count;
            }
        }
    };
    take(conflict.terms);
    take(cause.terms);
    if (resolved_count == 2 && !resolved->is_any()) result.terms.emplace_back(package, *resolved);
    return result;
}

} // namespace platform::pubgrub::detail
