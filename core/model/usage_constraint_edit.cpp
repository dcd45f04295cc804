/*
 * Sets or removes the version constraint of one usage inside a parsed project document held in
 * memory. The identifier is expanded and the constraint parsed before the document is looked at,
 * then a search picks one array position, and only the last step writes to the element there.
 * Every refusal therefore returns before the first change. A missing `usage` member or an
 * identifier without a match is an outcome, not an error.
 */
#include "core/model/usage_constraint_edit.hpp"

#include "core/model/identifier_checks.hpp"
#include "core/model/usage_search.hpp"
#include "platform/semver/version_req.hpp"

#include <algorithm>
#include <vector>

namespace bundra::model {
namespace {

namespace json = platform::json;
using ConstraintOutcome = UsageConstraintOutcome;

constexpr std::string_view kConstraintKey = "versionConstraint";

// `acme/widgets` passes, while `urn:a/b`, `a/b/c` and `widgets` do not. Empty halves pass as well,
// so `/x` is left for the purl check to judge.
bool is_shorthand(std::string_view identifier) {
    return identifier.find(':') == std::string_view::npos && std::count(identifier.begin(), identifier.end(), '/') == 1;
}

// The cursor stays just after each match, so the repeated calls walk the array once and give
// positions in rising order.
std::vector<UsageMatch> all_matches(const json::Array& usages, std::string_view identifier) {
    std::vector<UsageMatch> matches;
    UsageCursor cursor{usages};
    while (auto match = find_matching_usage(cursor, identifier))
        matches.push_back(*match);
    return matches;
}

// The one resource usage to edit, or why there is none.
std::expected<std::optional<std::size_t>, UsageConstraintError> choose_usage(const json::Array& usages,
                                                                             const std::string& identifier) {
    const auto matches = all_matches(usages, identifier);
    if (matches.empty()) return std::nullopt;
    const auto is_resource = [](const UsageMatch& m) { return m.kind == UsageMatchKind::Resource; };
    // Tested before the count: two directory usages and no resource are reported as a kind that
    // cannot hold a constraint, not as ambiguous.
    if (std::none_of(matches.begin(), matches.end(), is_resource)) {
        // Only the resource kind has no label, and it is ruled out here, so the dereference is
        // valid.
        return std::unexpected(UsageConstraintError(UsageConstraintError::UsageCannotHoldConstraint{
            identifier, std::string(*usage_match_label(matches.front().kind))}));
    }
    // Path usages count too: one resource and one directory usage for the same identifier give
    // `Ambiguous` with a count of 2.
    if (matches.size() > 1)
        return std::unexpected(UsageConstraintError(UsageConstraintError::Ambiguous{identifier, matches.size()}));
    // The single match left must be the resource, since the test above refused a list without one.
    return matches.front().position;
}

// The kept members are moved out of `object`, so the caller has to replace it afterwards, as
// `remove_member` does.
json::Object without_member(json::Object& object, std::string_view key) {
    json::Object rest;
    for (auto& [name, value] : object) {
        if (name != key) rest.insert_or_assign(std::move(name), std::move(value));
    }
    return rest;
}

ConstraintOutcome::Status set_member(json::Object& usage, std::string_view constraint) {
    json::Value* member = usage.find(kConstraintKey);
    if (member && member->is_string()) {
        // Compares the texts, not their meaning: going from `1.2` to `^1.2` is a change.
        if (member->as_string() == constraint) return ConstraintOutcome::Unchanged{std::string(constraint)};
        std::string old = std::exchange(member->as_string(), std::string(constraint));
        return ConstraintOutcome::Changed{std::move(old), std::string(constraint)};
    }
    // Covers an absent member and one that is not a string, such as null; the latter is
    // overwritten and reported with no old constraint.
    usage.insert_or_assign(std::string(kConstraintKey), json::Value(constraint));
    return ConstraintOutcome::Changed{std::nullopt, std::string(constraint)};
}

ConstraintOutcome::Status remove_member(json::Object& usage) {
    json::Value* member = usage.find(kConstraintKey);
    // A null or other non-string member counts as no constraint and stays in the document.
    if (!member || !member->is_string()) return ConstraintOutcome::Unchanged{std::nullopt};
    // Taken out before the rebuild, which drops the member that holds the text.
    std::string old = std::move(member->as_string());
    usage = without_member(usage, kConstraintKey);
    return ConstraintOutcome::Changed{std::move(old), std::nullopt};
}

} // namespace

std::expected<std::string, platform::ErrorPtr> expand_usage_shorthand(std::string_view identifier) {
    if (!is_shorthand(identifier)) return std::string(identifier);
    std::string purl = "pkg:bundra/" + std::string(identifier);
    if (auto rejection = bundra_purl_rejection(purl)) return std::unexpected(std::move(*rejection));
    return purl;
}

std::expected<ConstraintOutcome, UsageConstraintError>
set_usage_constraint_in_value(json::Value& document, std::string_view identifier,
                              std::optional<std::string_view> constraint) {
    auto expanded = expand_usage_shorthand(identifier);
    if (!expanded) {
        return std::unexpected(UsageConstraintError(
            UsageConstraintError::MalformedUsage{InterchangeProjectValidationError::MalformedUsageBundraPurl{
                std::string(identifier), std::move(expanded.error())}}));
    }
    if (constraint) {
        // The parsed requirement is dropped; only its failure matters, and it has to show before
        // anything is written.
        if (auto parsed = platform::semver::VersionReq::parse(*constraint); !parsed)
            return std::unexpected(UsageConstraintError(
                UsageConstraintError::InvalidConstraint{std::string(*constraint), parsed.error()}));
    }
    if (!document.is_object()) return std::unexpected(UsageConstraintError(UsageConstraintError::NotAnObject{}));
    json::Value* usages = document.as_object().find("usage");
    if (!usages) return ConstraintOutcome{std::move(*expanded), ConstraintOutcome::NotFound{}};
    if (!usages->is_array()) return std::unexpected(UsageConstraintError(UsageConstraintError::UsageNotAnArray{}));
    auto chosen = choose_usage(usages->as_array(), *expanded);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return ConstraintOutcome{std::move(*expanded), ConstraintOutcome::NotFound{}};
    // `as_object` relies on the search, which never matches an element that is not an object.
    json::Object& usage = usages->as_array()[**chosen].as_object();
    auto status = constraint ? set_member(usage, *constraint) : remove_member(usage);
    return ConstraintOutcome{std::move(*expanded), std::move(status)};
}

} // namespace bundra::model
