#pragma once

#include "core/resolve/carried_error.hpp"

namespace bundra::resolve {

// The failure of a priority resolver, or of reading one of its candidates: the higher or the
// lower resolver's failure, printed exactly as it. A side whose error has no values never
// fails, so its variant never occurs.
template <class HigherError, class LowerError>
class PriorityResolveError final : public CarryingError<Carried<"Higher", HigherError>, Carried<"Lower", LowerError>> {
    using Base = CarryingError<Carried<"Higher", HigherError>, Carried<"Lower", LowerError>>;

public:
    using Higher = Carried<"Higher", HigherError>;
    using Lower = Carried<"Lower", LowerError>;
    using Base::Base;
};

} // namespace bundra::resolve
