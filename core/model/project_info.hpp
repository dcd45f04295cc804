#pragma once

#include "core/model/checked_iri.hpp"
#include "core/model/project_usage.hpp"
#include "platform/semver/version.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::model {

// The contents of `.project.json`. The field order is the key order of the written file and
// the element order of the array form.
template <class VersionT, class IriT, class UsageT>
struct InterchangeProjectInfoG {
    std::string name{};
    std::optional<std::string> publisher{};
    std::optional<std::string> description{};
    VersionT version{};
    std::optional<std::string> license{};
    std::vector<std::string> maintainer{};
    std::optional<IriT> website{};
    std::vector<std::string> topic{};
    std::vector<UsageT> usage{};

    friend bool operator==(const InterchangeProjectInfoG&, const InterchangeProjectInfoG&) = default;
};

// Exactly the texts of the file.
using InterchangeProjectInfoRaw = InterchangeProjectInfoG<std::string, std::string, InterchangeProjectUsageRaw>;
// A parsed version, a parsed website and checked usages.
using InterchangeProjectInfo = InterchangeProjectInfoG<platform::semver::Version, CheckedIri, InterchangeProjectUsage>;

// A deep copy: records own all their texts and lists.
template <class V, class I, class U>
InterchangeProjectInfoG<V, I, U> clone_project_info(const InterchangeProjectInfoG<V, I, U>& info) {
    return info;
}

} // namespace bundra::model
