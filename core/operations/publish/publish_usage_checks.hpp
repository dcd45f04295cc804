#pragma once

#include "core/model/project_usage.hpp"
#include "core/operations/publish/publish_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// Whether a usage may stand in a published project: a SysML or KerML standard library named by
// its OMG address with a release date and no version constraint, or a `pkg:bundra/` project.
std::expected<void, PublishError> check_publish_usage(const model::InterchangeProjectUsageRaw& usage);

// The language of a published project's metamodel: the OMG SysML or KerML namespace followed by
// a release date and nothing else.
std::expected<MetamodelKind, PublishError> publish_metamodel_kind(const std::optional<std::string>& metamodel);

// Eight ASCII digits starting with "20" whose fifth and sixth make a month from 1 to 12.
bool is_release_date(std::string_view text);

} // namespace bundra::operations
