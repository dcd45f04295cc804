#include "core/resolve/resolved_project.hpp"

#include "core/resolve/cached_match.hpp"

#include <utility>

namespace bundra::resolve {

PairingWait ResolvedProject::open_pairing() const {
    if (const auto* index = std::get_if<IndexProject>(&kind_)) return {index->pairing.get(), false};
    if (const auto* copy = std::get_if<DanglingLocalProject>(&kind_)) return {copy->paired.pairing.get(), true};
    return {};
}

// Copies claimed by earlier candidates are not compared again, as copies taken out of the
// installed copies are not: with all of them claimed the candidate is not read.
bool ResolvedProject::settle_pairing() {
    if (auto* copy = std::get_if<DanglingLocalProject>(&kind_)) {
        const PairedCopy paired = std::exchange(copy->paired, PairedCopy{});
        return !paired.pairing || !paired.pairing->claimed(paired.slot);
    }
    auto* index = std::get_if<IndexProject>(&kind_);
    if (!index || !index->pairing) return true;
    const std::shared_ptr<OpenPairing> pairing = std::move(index->pairing);
    if (pairing->all_claimed()) return true;
    const auto checksum = checksum_to_match(index->project, "index");
    if (!checksum) return true;
    const project::LocalSrcProject* copy = pairing->claim(*checksum);
    if (copy == nullptr) return true;
    kind_ = CachedIndexProject{*copy, std::move(index->project)};
    return true;
}

} // namespace bundra::resolve
