#pragma once

#include "platform/json/json_value.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bundra::model {

// How a found usage names the project.
enum class UsageMatchKind { Resource, Directory, KparPath };

// No label for a resource usage, "directory" and "KPAR path" for the path usages.
std::optional<std::string_view> usage_match_label(UsageMatchKind kind);

struct UsageMatch {
    std::size_t position; // in the whole array, from 0
    UsageMatchKind kind;
    friend bool operator==(const UsageMatch&, const UsageMatch&) = default;
};

// The elements of a `usage` array still to be searched.
struct UsageCursor {
    std::span<const platform::json::Value> elements;
    std::size_t position = 0;
};

// The next element from the cursor on that refers to `identifier` (byte for byte), leaving the
// cursor just after it; nothing at the end. Elements that cannot be read are passed over.
std::optional<UsageMatch> find_matching_usage(UsageCursor& cursor, std::string_view identifier);

// An identifier is returned unchanged; a publisher and a name give `pkg:bundra/{publisher}/{name}`
// without any normalisation or check.
std::string expand_purl_shorthand(std::string_view identifier);
std::string expand_purl_shorthand(std::string_view publisher, std::string_view name);

} // namespace bundra::model
