#pragma once

#include "platform/error/error.hpp"
#include "platform/text/debug_quote.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <expected>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// The errors of the dispatching projects: each variant is named after where the failure came
// from and carries that failure unchanged, so the text a user sees is always the inner one.
namespace bundra::resolve {

// A carried failure is one error, or one of a few (a cached kind's local copy or its origin).
template <class E>
const platform::Error& carried(const E& error) {
    return error;
}

template <class... Es>
const platform::Error& carried(const std::variant<Es...>& error) {
    return std::visit([](const auto& e) -> const platform::Error& { return carried(e); }, error);
}

// An error's own debug form; one that has none shows its message, quoted.
template <class E>
std::string debug_form(const E& error) {
    if constexpr (requires {
                      { error.debug() } -> std::convertible_to<std::string>;
                  })
        return error.debug();
    else
        return platform::text::debug_quote(error.message());
}

template <class... Es>
std::string debug_form(const std::variant<Es...>& error) {
    return std::visit([](const auto& e) { return debug_form(e); }, error);
}

// A variant's name as a template argument.
template <std::size_t N>
struct VariantName {
    char text[N];
    constexpr VariantName(const char (&name)[N]) { std::copy_n(name, N, text); } // NOLINT(google-explicit-constructor)
};

// One variant of a carrying error: the failure `E` under the name `Name`.
template <VariantName Name, class E>
struct Carried {
    static constexpr std::string_view name{Name.text, sizeof(Name.text) - 1};
    E error;
};

// What a carrying error asks of each variant: a name and a carried failure.
template <class V>
concept CarriedVariant = requires(const V& v) {
    { V::name } -> std::convertible_to<std::string_view>;
    carried(v.error);
};

// Prints exactly as the carried failure and passes on its causes; the debug form is the
// variant's name with the carried failure's debug form in parentheses.
template <CarriedVariant... Vs>
class CarryingError : public platform::Error {
public:
    using Variant = std::variant<Vs...>;

    template <class V>
    requires std::constructible_from<Variant, V&&> CarryingError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }

    std::string message() const override {
        return std::visit([](const auto& v) { return carried(v.error).message(); }, variant_);
    }
    const platform::Error* source() const override {
        return std::visit([](const auto& v) { return carried(v.error).source(); }, variant_);
    }
    std::string debug() const {
        return std::visit([](const auto& v) { return fmt::format("{}({})", v.name, debug_form(v.error)); }, variant_);
    }

private:
    Variant variant_;
};

// The held project's answer as `R`, its failure carried under the variant `Failure` of `Outer`.
template <class Outer, class Failure, class R, class T, class E>
std::expected<R, Outer> carry_as(std::expected<T, E> result) {
    if (!result) return std::unexpected(Outer(Failure{std::move(result.error())}));
    return R(std::move(*result));
}

} // namespace bundra::resolve
