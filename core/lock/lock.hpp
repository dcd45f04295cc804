#pragma once

#include "core/lock/source.hpp"
#include "platform/text/packed_texts.hpp"

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::lock {

// The one lockfile format version this system writes and reads.
inline constexpr std::string_view kLockVersion = "0.5";

// One locked project. Fields are in the order of their keys in the file. The first identifier is
// the one by which the lock's usages find the project; later ones are kept but never looked up.
struct Project {
    std::optional<std::string> publisher;
    std::string name;
    std::string version; // as written; compared as text, never parsed here
    // Packed: a lock holds thousands of these lists, most of them one or a few short texts.
    platform::text::PackedTexts exports;
    platform::text::PackedTexts identifiers;
    platform::text::PackedTexts usages;
    std::vector<Source> sources;

    friend bool operator==(const Project&, const Project&) = default;
};

// A whole lockfile. Nothing here keeps the projects consistent with each other: validation does.
struct Lock {
    std::string lock_version;
    std::vector<Project> projects; // the `project` key of the file

    friend bool operator==(const Lock&, const Lock&) = default;
};

// Format version 0.5, no projects.
Lock new_lock();

// The canonical order of projects: name, exports, identifiers, then version, all as texts (so
// 1.10.0 before 1.9.0). Publisher, usages and sources take no part.
std::weak_ordering lock_project_order(const Project& a, const Project& b);

// Sorts each project's exports, usages and sources, then the projects (stably), then lower-cases
// the ASCII letters of every digest. Identifiers keep their order; nothing is merged or removed.
Lock canonicalize_lock(Lock lock);

} // namespace bundra::lock
