#include "core/env/env_lookup_error.hpp"

#include <fmt/format.h>

namespace bundra::env {
namespace env_lookup_error_text {

using E = EnvLookupError;

std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::ProjectNotFound& e) {
    return fmt::format("prioject {} is not present in environment", e.iri);
}

} // namespace env_lookup_error_text

std::string EnvLookupError::message() const {
    return visit([](const auto& v) { return env_lookup_error_text::text_of(v); });
}

// `Io` forwards its error's cause; the file-system error never has one.
const platform::Error* EnvLookupError::source() const {
    const auto* io = std::get_if<Io>(&variant());
    return io ? io->error.source() : nullptr;
}

} // namespace bundra::env
