#pragma once

#include "core/model/project_usage.hpp"
#include "core/model/validation_error.hpp"
#include "core/solve/dependency_identifier.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace bundra::solve {

// A candidate's usage as a package read against the candidate's `directory`, or why the usage
// does not validate.
std::expected<CoalescingUsage, model::InterchangeProjectValidationError>
convert_usage(const model::InterchangeProjectUsageRaw& raw, const std::optional<std::string>& directory);

// Candidates' resource usages that repeat, converted once per solve: the versions of many
// packages use the same package with the same constraint, and checking a usage (its IRI, its
// constraint) costs far more than finding it again. A usage is kept from its second meeting on:
// one met once (a version listing thousands of distinct usages) leaves only a fingerprint here,
// not a second copy beside the candidate's own. Other forms, and usages that do not validate,
// are converted each time.
class UsageConversions {
public:
    std::expected<CoalescingUsage, model::InterchangeProjectValidationError>
    convert(const model::InterchangeProjectUsageRaw& raw, const std::optional<std::string>& directory);

    // How many conversions are kept.
    std::size_t kept() const { return converted_.size(); }

private:
    // The key of one resource usage read against one directory; each part is written with its
    // length, so no text of one part can pass for another.
    void write_key(const model::InterchangeProjectUsageRaw::Resource& resource,
                   const std::optional<std::string>& directory);

    std::string key_;
    // The hashes of the keys met so far; two keys that share one only make the later one kept
    // early.
    std::unordered_set<std::size_t> met_;
    std::unordered_map<std::string, CoalescingUsage> converted_;
};

} // namespace bundra::solve
