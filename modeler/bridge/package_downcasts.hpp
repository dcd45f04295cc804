/*
 * Narrows an element to a more specific class by asking the element itself, through its Python
 * methods `try_cast` and `isinstance`, instead of testing the object's Python type directly. One
 * template does the call and the conversion, and a list of names and classes is expanded into a
 * thin named function per class. The results are owned wrappers, so they stay valid after the
 * borrowed element passed in is gone.
 */
#pragma once

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/value_kinds.hpp"

namespace quarve::bridge {

// The package's own downcast: `element.try_cast(cls)`; None gives nothing, anything else must
// be an instance of the class.
template <class W>
pyapi::PyResult<std::optional<W>> try_cast_to(ElementRef element) {
    // `W` is an owning wrapper such as `Usage`; its `Class` member is the tag, from which the
    // Python class object for the argument is obtained.
    auto result = py_call_method1(element.object(), "try_cast", type_object<typename W::Class>());
    if (!result) return std::unexpected(std::move(result.error()));
    // A caller has two things to test. For `try_cast_usage`, an exception in Python gives an
    // error, None gives a successful result holding an empty optional, and a usage gives a
    // successful result holding a wrapper. An object of some other class is an error, not an empty
    // optional.
    return kinds::OptionalWrapper<W>::convert(*result);
}

// X(snake name, class)
#define QUARVE_BRIDGE_DOWNCASTS(X)                                                                                     \
    X(element, Element)                                                                                                \
    X(type, Type)                                                                                                      \
    X(feature, Feature)                                                                                                \
    X(usage, Usage)                                                                                                    \
    X(definition, Definition)                                                                                          \
    X(namespace, Namespace)                                                                                            \
    X(attribute_usage, AttributeUsage)                                                                                 \
    X(constraint_usage, ConstraintUsage)                                                                               \
    X(requirement_usage, RequirementUsage)                                                                             \
    X(requirement_definition, RequirementDefinition)                                                                   \
    X(requirement_constraint_membership, RequirementConstraintMembership)                                              \
    X(enumeration_definition, EnumerationDefinition)                                                                   \
    X(metadata_usage, MetadataUsage)                                                                                   \
    X(view_usage, ViewUsage)                                                                                           \
    X(view_definition, ViewDefinition)                                                                                 \
    X(literal_boolean, LiteralBoolean)                                                                                 \
    X(literal_integer, LiteralInteger)                                                                                 \
    X(operator_expression, OperatorExpression)                                                                         \
    X(feature_reference_expression, FeatureReferenceExpression)

// `Class` here names the owning wrapper and not the tag, because `try_cast_to` reads the tag from
// it.
#define QUARVE_BRIDGE_DEFINE_DOWNCAST(snake, Class)                                                                    \
    inline pyapi::PyResult<std::optional<Class>> try_cast_##snake(ElementRef element) {                                \
        return try_cast_to<Class>(element);                                                                            \
    }
// A further downcast needs only a new row in the list above, provided the class is in the class
// catalogue.
QUARVE_BRIDGE_DOWNCASTS(QUARVE_BRIDGE_DEFINE_DOWNCAST)
#undef QUARVE_BRIDGE_DEFINE_DOWNCAST

// `element.isinstance(Definition)`, which must answer a `bool`.
inline pyapi::PyResult<bool> element_isinstance_definition(ElementRef element) {
    // This calls the element's own method named `isinstance`, not the Python builtin.
    auto result = py_call_method1(element.object(), "isinstance", definition_type_object());
    if (!result) return std::unexpected(std::move(result.error()));
    return to_bool(*result);
}

} // namespace quarve::bridge
