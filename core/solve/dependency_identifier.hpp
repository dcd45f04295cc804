#pragma once

#include "core/model/project_usage.hpp"
#include "core/solve/resolution_info.hpp"

#include <cstddef>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bundra::solve {

// The text that names a package: the usage's IRI text. It also keys the candidate cache.
using Identifier = std::string;

// One usage as the solver sees it. Usages with the same `id` are one package whatever their
// kinds, constraints or base paths, so equality and hashing look at `id` alone; the rest of the
// usage still decides the version set it asks for.
struct CoalescingUsage {
    ResolutionInfo usage;
    Identifier id;

    friend bool operator==(const CoalescingUsage& a, const CoalescingUsage& b) { return a.id == b.id; }
};

// `usage` with its IRI text as `id`: the resource IRI, or the project IRI of a path usage's
// publisher and name. Only validated usages reach the solver: one of unknown form is a fault
// of the caller (`platform::InternalError`).
CoalescingUsage coalescing_usage(model::InterchangeProjectUsage usage, std::optional<std::string> base_path);

// The solver's package: the synthetic root, or one usage.
struct DependencyIdentifier {
    // The root: the usages one solve is asked to satisfy, in the caller's order. Two roots are
    // equal when their entries' ids are, position by position.
    struct Requested {
        std::vector<CoalescingUsage> usages;
        friend bool operator==(const Requested&, const Requested&) = default;
    };
    // Any package other than the root.
    struct Remote {
        CoalescingUsage usage;
        friend bool operator==(const Remote&, const Remote&) = default;
    };

    using Variant = std::variant<Requested, Remote>;
    Variant variant;

    friend bool operator==(const DependencyIdentifier&, const DependencyIdentifier&) = default;

    // The usage of a package other than the root; null for the root.
    const CoalescingUsage* remote() const;
};

// "requested project(s)" for the root, whatever it holds; the usage's display otherwise.
std::string dependency_identifier_fmt(const DependencyIdentifier& package);

} // namespace bundra::solve

template <>
struct std::hash<bundra::solve::CoalescingUsage> {
    std::size_t operator()(const bundra::solve::CoalescingUsage& usage) const noexcept {
        return std::hash<std::string_view>{}(usage.id);
    }
};

template <>
struct std::hash<bundra::solve::DependencyIdentifier> {
    std::size_t operator()(const bundra::solve::DependencyIdentifier& package) const noexcept;
};

template <>
struct fmt::formatter<bundra::solve::DependencyIdentifier> : fmt::formatter<std::string_view> {
    auto format(const bundra::solve::DependencyIdentifier& package, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(bundra::solve::dependency_identifier_fmt(package), context);
    }
};
