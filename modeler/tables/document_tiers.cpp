/*
 * Answers two yes-or-no questions about an element by comparing its document's tier, read through
 * document_tier_of; a failed read comes back as an error, not as false.
 */
#include "modeler/tables/document_tiers.hpp"

namespace quarve::tables {

pyapi::PyResult<bool> is_project_element(bridge::ElementRef element) {
    auto tier = document_tier_of(element);
    if (!tier) return std::unexpected(std::move(tier.error()));
    return *tier == bridge::DocumentTier::Project;
}

pyapi::PyResult<bool> is_not_standard_library_element(bridge::ElementRef element) {
    auto tier = document_tier_of(element);
    if (!tier) return std::unexpected(std::move(tier.error()));
    return *tier != bridge::DocumentTier::StandardLibrary;
}

} // namespace quarve::tables
