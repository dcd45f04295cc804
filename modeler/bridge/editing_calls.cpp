/*
 * Calls the Python model's editing methods and turns their results into typed C++ values. The
 * owned appends share one template that passes a relationship class and a member class to the
 * body's `append`; heritage and connector ends call their own `append` with different arguments. A
 * failed step ends the function at once, and its Python error becomes the error of the returned
 * `PyResult`.
 */
#include "modeler/bridge/editing_calls.hpp"

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/mirrored_enums.hpp"

namespace quarve::bridge {
namespace {

// Passes class objects, not instances: `append_owned<OwningMembership, MetadataUsage>` hands over
// the class of each wrapper, relationship first, and reads the returned pair in that same order.
template <class Membership, class Member>
pyapi::PyResult<std::pair<Membership, Member>> append_owned(pyapi::Borrowed body) {
    auto result = namespace_body_append_raw(body, type_object<typename Membership::Class>(),
                                            type_object<typename Member::Class>());
    if (!result) return std::unexpected(std::move(result.error()));
    return extract_pair<kinds::Wrapper<Membership>, kinds::Wrapper<Member>>(*result);
}

} // namespace

pyapi::PyResult<pyapi::Ref> namespace_body_append_raw(pyapi::Borrowed body, pyapi::Ref first, pyapi::Ref second) {
    // The argument list only borrows; the by-value parameters keep both objects alive until the
    // call returns.
    return py_call_method_vector(body, "append", {first, second});
}

pyapi::PyResult<std::pair<OwningMembership, ConnectionUsage>>
namespace_body_append_owned_connection_usage(pyapi::Borrowed body) {
    return append_owned<OwningMembership, ConnectionUsage>(body);
}

pyapi::PyResult<std::pair<OwningMembership, MetadataUsage>>
namespace_body_append_owned_metadata_usage(pyapi::Borrowed body) {
    return append_owned<OwningMembership, MetadataUsage>(body);
}

pyapi::PyResult<std::pair<FeatureTyping, MetadataDefinition>>
heritage_append_feature_typing(HeritageRef heritage, MetadataDefinition target) {
    // Looked up before the append, so a failure here leaves the heritage unchanged.
    auto regular = name_id_to_py(NameID::Regular);
    if (!regular) return std::unexpected(std::move(regular.error()));
    pyapi::Ref typing_class = type_object<classes::FeatureTyping>();
    auto result = py_call_method_vector(heritage.object(), "append", {typing_class, target.object(), *regular});
    if (!result) return std::unexpected(std::move(result.error()));
    return extract_pair<kinds::Wrapper<FeatureTyping>, kinds::Wrapper<MetadataDefinition>>(*result);
}

pyapi::PyResult<std::pair<EndFeatureMembership, Feature>> connector_ends_append(ConnectorAsUsageEndsRef ends) {
    // No class is passed, so the Python side decides what is added; the wrapper types below state
    // what is expected back.
    auto result = py_call_method0(ends.object(), "append");
    if (!result) return std::unexpected(std::move(result.error()));
    return extract_pair<kinds::Wrapper<EndFeatureMembership>, kinds::Wrapper<Feature>>(*result);
}

pyapi::PyResult<bool> namespace_body_remove_element(pyapi::Borrowed body, Element element) {
    auto result = py_call_method1(body, "remove_element", std::move(element).into_object());
    if (!result) return std::unexpected(std::move(result.error()));
    return to_bool(*result);
}

} // namespace quarve::bridge
