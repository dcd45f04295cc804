#pragma once

#include "modeler/bridge/result_pairs.hpp"

namespace quarve::bridge {

// `receiver.append(first, second)` on a namespace body or prefix list, raw; both arguments are
// taken over.
pyapi::PyResult<pyapi::Ref> namespace_body_append_raw(pyapi::Borrowed body, pyapi::Ref first, pyapi::Ref second);
pyapi::PyResult<std::pair<OwningMembership, ConnectionUsage>>
namespace_body_append_owned_connection_usage(pyapi::Borrowed body);
pyapi::PyResult<std::pair<OwningMembership, MetadataUsage>>
namespace_body_append_owned_metadata_usage(pyapi::Borrowed body);
// `heritage.append(FeatureTyping, target, NameID.Regular)`.
pyapi::PyResult<std::pair<FeatureTyping, MetadataDefinition>> heritage_append_feature_typing(HeritageRef heritage,
                                                                                             MetadataDefinition target);
pyapi::PyResult<std::pair<EndFeatureMembership, Feature>> connector_ends_append(ConnectorAsUsageEndsRef ends);
pyapi::PyResult<bool> namespace_body_remove_element(pyapi::Borrowed body, Element element);

} // namespace quarve::bridge
