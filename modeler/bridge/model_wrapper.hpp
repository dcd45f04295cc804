#pragma once

#include "modeler/bridge/model_classes.hpp"
#include "pyapi/borrowed.hpp"
#include "pyapi/ref.hpp"

#include <concepts>

namespace quarve::bridge {

template <ModelClass C>
class Borrowed;

// Wrappers are made only by the checked casts (or by widening along the class hierarchy);
// this key is what lets those build one.
class CheckedInstance {
    CheckedInstance() = default;
    template <ModelClass>
    friend class Borrowed;
    template <ModelClass>
    friend class Owned;
    friend struct CastAccess;
};

// An owned model wrapper: one strong reference to an object that passed the instance test of
// class C when the wrapper was made. Nothing else is held; every property is read when asked.
template <ModelClass C>
class Owned {
public:
    using Class = C;
    Owned(CheckedInstance, pyapi::Ref object) : object_(std::move(object)) {}

    pyapi::Borrowed object() const { return object_; }
    pyapi::Ref new_ref() const { return object_.clone(); }
    pyapi::Ref into_object() && { return std::move(object_); }
    Borrowed<C> view() const { return Borrowed<C>(CheckedInstance(), object_); }

    // A wrapper is also a wrapper of every base class of C (no check needed).
    template <ModelClass Base>
    requires std::derived_from<C, Base>
    operator Borrowed<Base>() const { return Borrowed<Base>(CheckedInstance(), object_); }

private:
    pyapi::Ref object_;
};

// A borrowed view of a model object of class C, valid while its owner keeps the object alive.
template <ModelClass C>
class Borrowed {
public:
    Borrowed(CheckedInstance, pyapi::Borrowed object) : object_(object) {}

    pyapi::Borrowed object() const { return object_; }
    Owned<C> to_owned() const { return Owned<C>(CheckedInstance(), object_.new_ref()); }

    template <ModelClass Base>
    requires(std::derived_from<C, Base> && !std::same_as<C, Base>) operator Borrowed<Base>() const {
        return Borrowed<Base>(CheckedInstance(), object_);
    }

private:
    pyapi::Borrowed object_;
};

// Named wrapper types: `Element` owns, `ElementRef` borrows, and so on for every class.
#define QUARVE_BRIDGE_WRAPPER_NAMES(module, Class, snake, Base)                                                        \
    using Class = Owned<classes::Class>;                                                                               \
    using Class##Ref = Borrowed<classes::Class>;
QUARVE_BRIDGE_CLASSES(QUARVE_BRIDGE_WRAPPER_NAMES)
#undef QUARVE_BRIDGE_WRAPPER_NAMES

} // namespace quarve::bridge
