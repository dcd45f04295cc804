/*
 * Builds the one-line text of a failed installation. `message` dispatches on the held variant to a
 * `text_of` overload, and the alternatives that wrap another error append that error's message
 * after a prefix naming the stage that failed.
 */
#include "core/model/install_error.hpp"

#include "core/model/held_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace install_error_text {

using E = InstallError;

std::string text_of(const E::AlreadyInstalled& e) {
    return fmt::format("project with IRI `{}` is already installed", e.iri);
}
std::string text_of(const E::AlreadyInstalledVersion& e) {
    return fmt::format("project with IRI `{}` already has version `{}` installed", e.iri, e.version);
}
std::string text_of(const E::AlreadyInstalledUnknownVersion& e) {
    return fmt::format("unknown version of project with IRI `{}` is already installed", e.iri);
}
std::string text_of(const E::EnvRead& e) {
    // `held_error` throws on an empty pointer, so asking for the message fails if the variant was
    // built without its error.
    return fmt::format("environment read error: {}", held_error(e.error).message());
}
std::string text_of(const E::ProjectRead& e) {
    return fmt::format("project read error: {}", held_error(e.error).message());
}
std::string text_of(const E::MissingSpec&) { return "missing spec error"; }
std::string text_of(const E::Installation& e) {
    // The nested message may itself be a forwarded environment error, so its text follows this
    // prefix directly.
    return fmt::format("project installation error: {}", e.error.message());
}

} // namespace install_error_text

std::string InstallError::message() const {
    return std::visit([](const auto& v) { return install_error_text::text_of(v); }, variant());
}

} // namespace bundra::model
