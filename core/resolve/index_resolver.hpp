#pragma once

#include "core/project/runtime.hpp"
#include "core/resolve/env_resolver.hpp"
#include "core/resolve/sequential_resolver.hpp"

namespace bundra::resolve {

// The package indexes as one part of the combined resolver: one environment resolver per index,
// asked in the order of the indexes, on the operation's runtime.
struct IndexResolver {
    SequentialResolver<IndexEnvResolver> indexes;
    project::RuntimeHandle runtime;
};

using IndexCandidates = SequentialResolver<IndexEnvResolver>::Candidates;

} // namespace bundra::resolve
