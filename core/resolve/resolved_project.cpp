#include "core/resolve/resolved_project.hpp"

#include "core/resolve/cached_match.hpp"

namespace bundra::resolve {

PairingWait ResolvedProject::open_pairing() const {
    if (const auto* index = std::get_if<IndexProject>(&kind_)) return {index->pairing.get(), false};
    if (const auto* copy = std::get_if<DanglingLocalProject>(&kind_)) return {copy->pairing.get(), true};
    return {};
}

// A copy claimed by an earlier candidate is not compared again, as a copy taken out of the
// installed copies is not.
bool ResolvedProject::settle_pairing() {
    if (auto* copy = std::get_if<DanglingLocalProject>(&kind_)) {
        const bool offered = !copy->pairing || !copy->pairing->claimed();
        copy->pairing.reset();
        return offered;
    }
    auto* index = std::get_if<IndexProject>(&kind_);
    if (!index || !index->pairing) return true;
    const std::shared_ptr<OpenPairing> pairing = std::move(index->pairing);
    if (pairing->claimed()) return true;
    if (checksum_to_match(index->project, "index") != pairing->checksum()) return true;
    pairing->claim();
    kind_ = CachedIndexProject{pairing->copy(), std::move(index->project)};
    return true;
}

} // namespace bundra::resolve
