#pragma once

#include <string>
#include <string_view>

namespace bundra::model {

// The identifier of a project known by publisher and name: `pkg:bundra/<publisher>/<name>`
// when both normalise to valid segments, otherwise `urn:bundra:<publisher>/<name>` with the
// segments as given, percent-encoded so that `/` and spaces cannot change the structure.
std::string project_iri_from_publisher_name(std::string_view publisher, std::string_view name);

} // namespace bundra::model
