/*
 * Erases the type of a callable behind an object pointer and a function pointer, so a plain
 * function can take a matching lambda without being a template or copying it.
 */
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace platform::json {

template <class Signature>
class FunctionRef;

// A non-owning reference to a callable, for visitors that live only during one call.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    // FunctionRef itself is excluded so that copying one copies its two pointers instead of
    // pointing at the copied reference.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& callable)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

} // namespace platform::json
