/*
 * Builds a checked project record out of raw texts. Each part that can fail is parsed into a local
 * first, and the record is assembled only once all of them have passed, so the caller gets either
 * a complete record or a single error. The other texts and lists are copied without a check.
 */
#include "core/model/project_info_conversion.hpp"

#include "core/model/usage_conversion.hpp"

namespace bundra::model {

std::expected<InterchangeProjectInfo, InterchangeProjectValidationError>
project_info_from_raw(const InterchangeProjectInfoRaw& info) {
    using E = InterchangeProjectValidationError;
    std::vector<InterchangeProjectUsage> usages;
    usages.reserve(info.usage.size());
    for (const auto& raw : info.usage) {
        auto usage = usage_from_raw(raw);
        // Passed on without a wrapper, whereas the version and website errors below are wrapped
        // together with the offending text.
        if (!usage) return std::unexpected(std::move(usage.error()));
        usages.push_back(std::move(*usage));
    }
    auto version = platform::semver::Version::parse(info.version);
    if (!version) return std::unexpected(E(E::InvalidProjectVersion{info.version, version.error()}));
    std::optional<CheckedIri> website;
    // An absent website stays absent, but a present empty text still goes to the parser.
    if (info.website) {
        auto parsed = parse_checked_iri(*info.website);
        if (!parsed) return std::unexpected(E(E::InvalidWebsite{*info.website, std::move(parsed.error())}));
        website = std::move(*parsed);
    }
    return InterchangeProjectInfo{
        .name = info.name,
        .publisher = info.publisher,
        .description = info.description,
        .version = std::move(*version),
        .license = info.license,
        .maintainer = info.maintainer,
        .website = std::move(website),
        .topic = info.topic,
        .usage = std::move(usages),
    };
}

} // namespace bundra::model
