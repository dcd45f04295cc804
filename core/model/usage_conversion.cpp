/*
 * Converts usages between the raw form and the checked form, in both directions. `usage_from_raw`
 * visits the raw variant and overload resolution selects a `check`, which gives either the checked
 * form or the first fault it meets. `usage_to_raw` selects a `back` in the same way and has no
 * error to return.
 */
#include "core/model/usage_conversion.hpp"

#include "core/model/identifier_checks.hpp"
#include "core/model/relative_path.hpp"

namespace bundra::model {
namespace {

using Raw = InterchangeProjectUsageRaw;
using Checked = InterchangeProjectUsage;
using Result = std::expected<Checked, InterchangeProjectValidationError>;

Result check(const Raw::Resource& usage) {
    // Comes before the IRI parse, so a text that fails both checks is reported as a malformed
    // purl.
    if (auto rejection = bundra_purl_rejection(usage.resource))
        return std::unexpected(InterchangeProjectValidationError(
            InterchangeProjectValidationError::MalformedUsageBundraPurl{usage.resource, std::move(*rejection)}));
    auto iri = parse_checked_iri(usage.resource);
    if (!iri)
        return std::unexpected(InterchangeProjectValidationError(
            InterchangeProjectValidationError::InvalidUsageResource{usage.resource, std::move(iri.error())}));
    // Stays empty only when no constraint was given; a constraint that is present but an empty
    // string is still parsed.
    std::optional<platform::semver::VersionReq> requirement;
    if (usage.version_constraint) {
        auto parsed = platform::semver::VersionReq::parse(*usage.version_constraint);
        if (!parsed)
            return std::unexpected(
                InterchangeProjectValidationError(InterchangeProjectValidationError::InvalidUsageVersionConstraint{
                    usage.resource, *usage.version_constraint, parsed.error()}));
        requirement = std::move(*parsed);
    }
    return Checked{Checked::Resource{std::move(*iri), std::move(requirement)}};
}

// Shared by the two path forms, which differ in `allow_directory` alone. The checker's result
// serves only as a verdict: the checked form keeps the path as written, and publisher and name
// pass through as they are.
template <class CheckedForm>
Result check_path(const std::string& path, const std::string& publisher, const std::string& name,
                  bool allow_directory) {
    auto checked =
        check_unix_relative_path(path, {.allow_relative_components = true, .allow_directory = allow_directory});
    if (!checked)
        return std::unexpected(InterchangeProjectValidationError(
            InterchangeProjectValidationError::InvalidUsagePath{publisher, name, std::move(checked.error())}));
    return Checked{CheckedForm{path, publisher, name}};
}

Result check(const Raw::Directory& usage) {
    return check_path<Checked::Directory>(usage.dir, usage.publisher, usage.name, true);
}
Result check(const Raw::KparPath& usage) {
    return check_path<Checked::KparPath>(usage.kpar_path, usage.publisher, usage.name, false);
}
Result check(const Raw::Unknown& usage) {
    return std::unexpected(InterchangeProjectValidationError(
        InterchangeProjectValidationError::UnknownUsageKind{usage_keys_text(usage.object)}));
}

// Both texts come from parsed values, the IRI and the requirement, so a round trip need not give
// back the input byte for byte.
Raw back(Checked::Resource usage) {
    std::optional<std::string> constraint;
    if (usage.version_constraint) constraint = usage.version_constraint->to_string();
    return Raw{Raw::Resource{usage.resource.as_str(), std::move(constraint)}};
}
Raw back(Checked::Directory usage) {
    return Raw{Raw::Directory{std::move(usage.dir), std::move(usage.publisher), std::move(usage.name)}};
}
Raw back(Checked::KparPath usage) {
    return Raw{Raw::KparPath{std::move(usage.kpar_path), std::move(usage.publisher), std::move(usage.name)}};
}
// `usage_from_raw` does not produce this form, but the visit needs an overload for it; the object
// is handed over unchanged.
Raw back(Checked::Unknown usage) { return Raw{Raw::Unknown{std::move(usage.object)}}; }

} // namespace

Result usage_from_raw(const Raw& usage) {
    return std::visit([](const auto& form) { return check(form); }, usage.form);
}

Raw usage_to_raw(Checked usage) {
    // `usage` is this function's own copy, so its strings can be moved out of the visited form.
    return std::visit([](auto& form) { return back(std::move(form)); }, usage.form);
}

} // namespace bundra::model
