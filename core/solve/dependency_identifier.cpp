/*
 * Turns usages into the solver's package values and gives those packages their display text and
 * hash. The id worked out when a usage is wrapped is what the hash later reads, so both rest on
 * the same IRI text.
 */
#include "core/solve/dependency_identifier.hpp"

#include "core/project/usage_project_iri.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::solve {

CoalescingUsage coalescing_usage(model::InterchangeProjectUsage usage, std::optional<std::string> base_path) {
    // The IRI is read before `usage` is moved into the result below; the other order would read a
    // moved-from usage.
    auto id = project::usage_project_iri(usage);
    if (!id) throw platform::InternalError(platform::format_error_chain(id.error()));
    return CoalescingUsage{ResolutionInfo{std::move(usage), std::move(base_path)}, std::move(*id)};
}

const CoalescingUsage* DependencyIdentifier::remote() const {
    const auto* remote = std::get_if<Remote>(&variant);
    return remote ? &remote->usage : nullptr;
}

std::string dependency_identifier_fmt(const DependencyIdentifier& package) {
    if (const auto* usage = package.remote()) return usage_fmt(usage->usage);
    return "requested project(s)";
}

} // namespace bundra::solve

std::size_t std::hash<bundra::solve::DependencyIdentifier>::operator()(
    const bundra::solve::DependencyIdentifier& package) const noexcept {
    const std::hash<std::string_view> hash_text;
    if (const auto* usage = package.remote()) return hash_text(usage->id);
    const auto& usages = std::get<bundra::solve::DependencyIdentifier::Requested>(package.variant).usages;
    // Count and order both enter the seed, matching root equality, which compares ids position by
    // position; equal roots therefore hash alike.
    std::size_t seed = std::hash<std::size_t>{}(usages.size());
    for (const auto& usage : usages)
        seed ^= hash_text(usage.id) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
