#pragma once

#include "platform/pubgrub/dependency_provider.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::pubgrub::detail {

using PackageId = std::uint32_t;

// Gives each package a dense number in the order packages are met. The first value met for a
// package is the one kept; later equal values map to it.
template <Package P>
class PackageInterner {
public:
    struct Interned {
        PackageId id;
        bool is_new;
    };

    Interned intern(const P& package) {
        auto [found, inserted] = ids_.try_emplace(package, static_cast<PackageId>(packages_.size()));
        if (inserted) packages_.push_back(package);
        return Interned{found->second, inserted};
    }

    const P& package(PackageId id) const { return packages_[id]; }
    std::size_t size() const { return packages_.size(); }

private:
    std::unordered_map<P, PackageId> ids_;
    std::vector<P> packages_;
};

} // namespace platform::pubgrub::detail
