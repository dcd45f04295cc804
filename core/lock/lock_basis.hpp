#pragma once

#include "core/project/lock_source.hpp"

namespace bundra::lock {

// What a lock is computed over: the resolver that answers for the usages, the projects the
// tooling provides (their entries carry no sources), and the roots the lock's local paths are
// read against.
template <class R, class Provided>
struct LockBasis {
    R resolver;
    const Provided& provided;
    project::LockContext roots;
};
// clang 16 does not deduce the arguments of an aggregate yet.
template <class R, class Provided>
LockBasis(R, const Provided&, project::LockContext) -> LockBasis<R, Provided>;

} // namespace bundra::lock
