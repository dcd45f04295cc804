/*
 * Converts raw usages into the solver's form and remembers results for resource usages that recur.
 * The key is built from the resource, its constraint and the directory, the inputs that decide the
 * result, in a buffer reused between calls. Other forms are converted afresh each time.
 */
#include "core/solve/usage_conversions.hpp"

#include "core/model/usage_conversion.hpp"

#include <cstddef>
#include <functional>

namespace bundra::solve {
namespace {

// The text's length as raw bytes, then the text.
void append_text(std::string& key, const std::string& text) {
    // The length keeps neighbouring texts apart: without it, "ab" then "c" would give the same
    // bytes as "a" then "bc".
    const std::size_t size = text.size();
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += text;
}

void append_part(std::string& key, const std::optional<std::string>& part) {
    if (!part) {
        // The marker keeps an absent part distinct from one that is present but empty.
        key += '-';
        return;
    }
    key += '+';
    append_text(key, *part);
}

} // namespace

std::expected<CoalescingUsage, model::InterchangeProjectValidationError>
convert_usage(const model::InterchangeProjectUsageRaw& raw, const std::optional<std::string>& directory) {
    auto usage = model::usage_from_raw(raw);
    if (!usage) return std::unexpected(std::move(usage.error()));
    return coalescing_usage(std::move(*usage), directory);
}

void UsageConversions::write_key(const model::InterchangeProjectUsageRaw::Resource& resource,
                                 const std::optional<std::string>& directory) {
    key_.clear();
    append_text(key_, resource.resource);
    append_part(key_, resource.version_constraint);
    append_part(key_, directory);
}

std::expected<CoalescingUsage, model::InterchangeProjectValidationError>
UsageConversions::convert(const model::InterchangeProjectUsageRaw& raw, const std::optional<std::string>& directory) {
    const auto* resource = std::get_if<model::InterchangeProjectUsageRaw::Resource>(&raw.form);
    if (resource == nullptr) return convert_usage(raw, directory);
    write_key(*resource, directory);
    if (const auto found = converted_.find(key_); found != converted_.end()) return found->second;
    auto usage = convert_usage(raw, directory);
    // A result is stored only on the second successful conversion: the first leaves just the key's
    // hash, the second stores the copy, the third finds it. Failures leave no trace and are
    // converted again. A hash collision merely stores a result early, since lookups compare the
    // whole key.
    if (usage && !met_.insert(std::hash<std::string>{}(key_)).second) converted_.emplace(key_, *usage);
    return usage;
}

} // namespace bundra::solve
