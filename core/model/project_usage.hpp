#pragma once

#include "core/model/checked_iri.hpp"
#include "platform/json/json_value.hpp"
#include "platform/semver/version_req.hpp"

#include <optional>
#include <string>
#include <variant>

namespace bundra::model {

// One usage of another project, in one of four forms. `ResourceT` and `ConstraintT` are texts
// in the raw form and a parsed IRI and version requirement in the checked form.
template <class ResourceT, class ConstraintT>
struct InterchangeProjectUsageG {
    // The used project's identifier with the versions allowed.
    struct Resource {
        ResourceT resource{};
        std::optional<ConstraintT> version_constraint{};
        friend bool operator==(const Resource&, const Resource&) = default;
    };
    // A directory, relative to the declaring project, holding the used project's sources.
    struct Directory {
        std::string dir{};
        std::string publisher{};
        std::string name{};
        friend bool operator==(const Directory&, const Directory&) = default;
    };
    // A `.kpar` archive, relative to the declaring project.
    struct KparPath {
        std::string kpar_path{};
        std::string publisher{};
        std::string name{};
        friend bool operator==(const KparPath&, const KparPath&) = default;
    };
    // Any other object, kept whole so that entries of newer programs survive a rewrite.
    struct Unknown {
        platform::json::Object object{};
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };

    using Form = std::variant<Resource, Directory, KparPath, Unknown>;
    Form form;

    friend bool operator==(const InterchangeProjectUsageG&, const InterchangeProjectUsageG&) = default;
};

using InterchangeProjectUsageRaw = InterchangeProjectUsageG<std::string, std::string>;
using InterchangeProjectUsage = InterchangeProjectUsageG<CheckedIri, platform::semver::VersionReq>;

} // namespace bundra::model
