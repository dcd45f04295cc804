/*
 * Holds one of five failure shapes in a variant and renders it by visiting overloads: message()
 * goes through text_of, debug() through debug_of. A caller builds the error straight from one of
 * the shapes, and source() lets an error chain go on into the resolver's own error. A new shape
 * needs an overload of both text_of and debug_of.
 */
#pragma once

#include "core/resolve/carried_error.hpp"
#include "core/resolve/resolvable_usage.hpp"

#include "platform/error/error.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <variant>
#include <vector>

namespace bundra::resolve {

// The failure of looking one usage up for project information or for version listing, over the
// error `E` of the resolver that was asked. Only `Resolution` has a cause: the resolver's error.
template <class E>
class UsageResolutionError final : public platform::Error {
public:
    // The version texts of the readable candidates that are not semantic versions, in the order
    // the candidates came.
    struct NoSemanticVersionsFound {
        std::vector<std::string> versions;
    };
    struct NoResolve {
        ResolvableUsage usage;
        std::string reason;
    };
    struct NotFound {
        ResolvableUsage usage;
        std::string reason;
    };
    struct UnsupportedUsage {
        ResolvableUsage usage;
        std::string reason;
    };
    struct Resolution {
        E error;
    };

    using Variant = std::variant<NoSemanticVersionsFound, NoResolve, NotFound, UnsupportedUsage, Resolution>;

    // Implicit, so that a function returning this error can return a bare alternative. The
    // constraint keeps the template from being chosen over the copy constructor when a non-const
    // UsageResolutionError is copied, which would then fail to compile.
    template <class V>
    requires std::constructible_from<Variant, V&&>
    UsageResolutionError(V&& variant) // NOLINT(google-explicit-constructor)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }

    std::string message() const override {
        return std::visit([](const auto& v) { return text_of(v); }, variant_);
    }
    const platform::Error* source() const override {
        if (const auto* resolution = std::get_if<Resolution>(&variant_)) return &carried(resolution->error);
        return nullptr;
    }
    std::string debug() const {
        return std::visit([](const auto& v) { return debug_of(v); }, variant_);
    }

private:
    // The texts are joined as they were read: versions "1.0" and "abc" end the message with "1.0,
    // abc". An empty list leaves nothing after the final space.
    static std::string text_of(const NoSemanticVersionsFound& v) {
        return fmt::format("none of the following found versions are valid semantic versions {}",
                           fmt::join(v.versions, ", "));
    }
    static std::string text_of(const NoResolve& v) {
        return fmt::format("failed to resolve {}: {}", v.usage.display(), v.reason);
    }
    static std::string text_of(const NotFound& v) {
        return fmt::format("{} was not found: {}", v.usage.display(), v.reason);
    }
    static std::string text_of(const UnsupportedUsage& v) {
        return fmt::format("{} is not supported: {}", v.usage.display(), v.reason);
    }
    // Leaves out the resolver's error, which a reader of the chain gets through source();
    // repeating it here would print it twice.
    static std::string text_of(const Resolution&) { return "failure during resolution"; }

    static std::string debug_of(const NoSemanticVersionsFound& v) {
        return fmt::format("NoSemanticVersionsFound({})", platform::text::debug_list(v.versions));
    }
    // Shared by the three alternatives that hold a usage and a reason. The doubled braces print as
    // single ones, giving NotFound { usage: U, reason: R }, where U is the quoted display text of
    // the usage and not its fields.
    static std::string with_usage(std::string_view name, const ResolvableUsage& usage, const std::string& reason) {
        return fmt::format("{} {{ usage: {}, reason: {} }}", name, platform::text::debug_quote(usage.display()),
                           platform::text::debug_quote(reason));
    }
    static std::string debug_of(const NoResolve& v) { return with_usage("NoResolve", v.usage, v.reason); }
    static std::string debug_of(const NotFound& v) { return with_usage("NotFound", v.usage, v.reason); }
    static std::string debug_of(const UnsupportedUsage& v) { return with_usage("UnsupportedUsage", v.usage, v.reason); }
    // Unlike the message, the debug text nests the resolver's error, as debug() follows no causes.
    static std::string debug_of(const Resolution& v) { return fmt::format("Resolution({})", debug_form(v.error)); }

    Variant variant_;
};

} // namespace bundra::resolve
