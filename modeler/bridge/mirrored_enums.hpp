/*
 * Defines C++ enumerations that mirror those of the Python package, with conversions both ways.
 * Each member list is written once and expanded several times: into the enumerators, into the
 * array of names, and through the table of enumerations into the conversion functions. A member's
 * position therefore links its C++ value to its Python name. The templates turn an enumerator into
 * that position and leave the lookup to two functions that work on an `EnumDescription`, so these
 * need no knowledge of the C++ type.
 */
#pragma once

#include "pyapi/python_error.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace quarve::bridge {

// Enumerations of the package mirrored member by member; the order gives each member its value.
// X(Enum, module, direction, MEMBERS) with MEMBERS(M) listing M(member) in order.
#define QUARVE_BRIDGE_DOCUMENT_KIND(M) M(MODEL) M(ENVIRONMENT) M(ALL) M(USER) M(STDLIB)
// Worked through: `Regular` becomes 0 and `Short` becomes 1, with the names "Regular" and "Short"
// at the same indexes. The spelling must match the Python attribute exactly, including case.
#define QUARVE_BRIDGE_NAME_ID(M) M(Regular) M(Short)
#define QUARVE_BRIDGE_FEATURE_DIRECTION_KIND(M) M(In) M(Inout) M(Out)
#define QUARVE_BRIDGE_REQUIREMENT_CONSTRAINT_KIND(M) M(Assumption) M(Requirement)
#define QUARVE_BRIDGE_DIAGNOSTIC_SEVERITY(M) M(Error) M(Warning) M(Information) M(Hint)
#define QUARVE_BRIDGE_DOCUMENT_TIER(M) M(StandardLibrary) M(External) M(Project)
#define QUARVE_BRIDGE_OPERATOR(M)                                                                                      \
    M(If)                                                                                                              \
    M(NullCoalescing)                                                                                                  \
    M(Implies) M(LogicalOr) M(Or) M(Xor) M(LogicalAnd) M(And) M(Equals) M(Same) M(NotEquals) M(NotSame) M(IsType)      \
        M(HasType) M(At) M(AtAt) M(As) M(Meta) M(Less) M(LessEqual) M(Greater) M(GreaterEqual) M(Range) M(Plus)        \
            M(Minus) M(Multiply) M(Divide) M(Modulo) M(ExponentStar) M(ExponentCaret) M(Conjugation) M(Not) M(All)     \
                M(Quantity) M(Comma) M(Dot) M(Collect) M(Index) M(Select)

// The table of mirrored enumerations. Each row gives the C++ type, the prefix for its `_from_py`
// function, the Python module and the member list. The type name also serves as the Python class
// name, so the two must agree. A new row gets its enumeration, description and `_from_py` function
// from the expansions below.
#define QUARVE_BRIDGE_ENUMS(X)                                                                                         \
    X(DocumentKind, document_kind, "_quarve._loading", QUARVE_BRIDGE_DOCUMENT_KIND)                                    \
    X(NameID, name_id, "_quarve.core", QUARVE_BRIDGE_NAME_ID)                                                          \
    X(FeatureDirectionKind, feature_direction_kind, "_quarve.core", QUARVE_BRIDGE_FEATURE_DIRECTION_KIND)              \
    X(RequirementConstraintKind, requirement_constraint_kind, "_quarve.core",                                          \
      QUARVE_BRIDGE_REQUIREMENT_CONSTRAINT_KIND)                                                                       \
    X(DiagnosticSeverity, diagnostic_severity, "_quarve.core", QUARVE_BRIDGE_DIAGNOSTIC_SEVERITY)                      \
    X(DocumentTier, document_tier, "_quarve.core", QUARVE_BRIDGE_DOCUMENT_TIER)                                        \
    X(Operator, operator, "_quarve.core", QUARVE_BRIDGE_OPERATOR)

// Where a Python enumeration lives and its member names, in mirror order.
struct EnumDescription {
    const char* module_name;
    const char* class_name;
    // Does not own the names; it views the static `names` array of the matching `MirroredEnum`,
    // which lasts for the whole program.
    std::span<const char* const> members;
};

// Left undefined on purpose of the type check: using a type without a row in the table fails to
// compile.
template <class E>
struct MirroredEnum;

#define QUARVE_BRIDGE_ENUM_MEMBER(member) member,
#define QUARVE_BRIDGE_ENUM_NAME(member) #member,
// Expands one member list twice, as enumerators and as strings, so the two cannot fall out of
// step. No enumerator has an explicit value, so they count up from 0 and can index `names`
// directly. The underlying `std::uint8_t` limits a list to 256 members.
#define QUARVE_BRIDGE_DECLARE_ENUM(Enum, snake, module, MEMBERS)                                                       \
    enum class Enum : std::uint8_t { MEMBERS(QUARVE_BRIDGE_ENUM_MEMBER) };                                             \
    template <>                                                                                                        \
    struct MirroredEnum<Enum> {                                                                                        \
        static constexpr const char* names[] = {MEMBERS(QUARVE_BRIDGE_ENUM_NAME)};                                     \
        static constexpr EnumDescription description{module, #Enum, names};                                            \
    };
// The helper macros are needed just for this expansion and are undefined right after it, while the
// table stays defined for includers.
QUARVE_BRIDGE_ENUMS(QUARVE_BRIDGE_DECLARE_ENUM)
#undef QUARVE_BRIDGE_DECLARE_ENUM
#undef QUARVE_BRIDGE_ENUM_NAME
#undef QUARVE_BRIDGE_ENUM_MEMBER

// The member object named like the mirrored member at `index` (looked up at every call).
pyapi::PyResult<pyapi::Ref> enum_member_to_py(const EnumDescription& description, std::size_t index);
// The index of the member that is `object` itself, compared by identity in mirror order.
pyapi::PyResult<std::size_t> enum_member_from_py(const EnumDescription& description, pyapi::Borrowed object);

// Uses the enumerator's value as the index: `NameID::Short` gives 1, then `names[1]`, then the
// attribute `Short` of the Python class. A value cast from an integer outside the list makes
// `enum_member_to_py` throw.
template <class E>
pyapi::PyResult<pyapi::Ref> enum_to_py(E member) {
    return enum_member_to_py(MirroredEnum<E>::description, static_cast<std::size_t>(member));
}

// The cast is valid because a successful lookup returns an index below the number of members.
template <class E>
pyapi::PyResult<E> enum_from_py(pyapi::Borrowed object) {
    auto index = enum_member_from_py(MirroredEnum<E>::description, object);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<E>(*index);
}

inline pyapi::PyResult<pyapi::Ref> document_kind_to_py(DocumentKind kind) { return enum_to_py(kind); }
inline pyapi::PyResult<pyapi::Ref> name_id_to_py(NameID id) { return enum_to_py(id); }
// Pastes the prefix onto `_from_py`, so the `NameID` row yields `name_id_from_py`. The row for
// `Operator` can use the keyword `operator` as its prefix, since pasting makes it the ordinary
// identifier `operator_from_py`.
#define QUARVE_BRIDGE_ENUM_FROM_PY(Enum, snake, module, MEMBERS)                                                       \
    inline pyapi::PyResult<Enum> snake##_from_py(pyapi::Borrowed object) { return enum_from_py<Enum>(object); }
QUARVE_BRIDGE_ENUMS(QUARVE_BRIDGE_ENUM_FROM_PY)
#undef QUARVE_BRIDGE_ENUM_FROM_PY

} // namespace quarve::bridge
