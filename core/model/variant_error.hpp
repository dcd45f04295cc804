#pragma once

#include "platform/error/error.hpp"

#include <concepts>
#include <utility>
#include <variant>

namespace bundra::model {

// What most error types share: the value is one of several variant structs. `Variants` declares
// the structs and `Variant`, the `std::variant` over them; an error type that derives from
// `VariantError<Variants>` keeps the structs' names under its own (`LocalEnvError::Io`) and gets
// the construction from any variant, the accessor and a visit. It still writes its own `message`
// and `source`, since those are what differ from type to type.
template <class Variants>
class VariantError : public platform::Error, public Variants {
public:
    using Variant = typename Variants::Variant;

    template <class V>
    requires std::constructible_from<Variant, V&&> VariantError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }

protected:
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(std::forward<F>(f), variant_);
    }

private:
    Variant variant_;
};

} // namespace bundra::model
