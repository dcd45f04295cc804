#pragma once

#include "platform/iri/iri.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::config {

// The records of `.workspace.json`, over the type of their IRIs: texts as read, or parsed IRIs
// once validated.
template <class IriT>
struct WorkspaceProjectInfoG {
    std::string path; // as written; users join it to the workspace root
    std::vector<IriT> iris;
};

template <class IriT>
struct WorkspaceMetaG {
    std::optional<IriT> metamodel;
};

template <class IriT>
struct WorkspaceInfoG {
    std::vector<WorkspaceProjectInfoG<IriT>> projects;
    std::optional<WorkspaceMetaG<IriT>> meta;
};

using WorkspaceInfoRaw = WorkspaceInfoG<std::string>;
using WorkspaceInfo = WorkspaceInfoG<platform::iri::Iri>;

// A read and validated workspace with the root directory it was read from, as given.
struct LocalWorkspace {
    std::string root;
    WorkspaceInfo info;
};

} // namespace bundra::config
