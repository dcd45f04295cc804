#pragma once

#include "platform/pubgrub/detail/incompatibility.hpp"

#include <deque>
#include <span>
#include <vector>

namespace platform::pubgrub::detail {

// Every incompatibility of one solve, by id, and the ones unit propagation consults per package.
// Intermediate steps of conflict resolution are stored (reports need them) but not indexed.
template <VersionSet VS>
class IncompatibilityStore {
public:
    void add_package() { by_package_.emplace_back(); }

    IncompatibilityId store(Incompatibility<VS> incompatibility) {
        incompatibilities_.push_back(std::move(incompatibility));
        return static_cast<IncompatibilityId>(incompatibilities_.size() - 1);
    }

    void index(IncompatibilityId id) {
        for (const auto& entry : incompatibilities_[id].terms)
            by_package_[entry.first].push_back(id);
    }

    IncompatibilityId add(Incompatibility<VS> incompatibility) {
        const IncompatibilityId id = store(std::move(incompatibility));
        index(id);
        return id;
    }

    const Incompatibility<VS>& operator[](IncompatibilityId id) const { return incompatibilities_[id]; }
    std::size_t size() const { return incompatibilities_.size(); }
    std::span<const IncompatibilityId> of_package(PackageId package) const { return by_package_[package]; }

private:
    std::deque<Incompatibility<VS>> incompatibilities_; // grows without moving what it holds
    std::vector<std::vector<IncompatibilityId>> by_package_;
};

} // namespace platform::pubgrub::detail
