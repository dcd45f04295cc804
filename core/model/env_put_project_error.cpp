/*
 * Passes the text of an environment or copy error through unchanged and adds words of its own only
 * for an IRI that does not parse.
 */
#include "core/model/env_put_project_error.hpp"

#include "core/model/held_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace env_put_project_error_text {

using E = EnvPutProjectError;

std::string text_of(const E::Write& e) { return held_error(e.error).message(); }
std::string text_of(const E::Callback& e) { return e.error.message(); }
std::string text_of(const E::IriParse& e) {
    return fmt::format("failed to parse `{}` as IRI: {}", e.iri, e.error.message());
}

} // namespace env_put_project_error_text

std::string EnvPutProjectError::message() const {
    return std::visit([](const auto& v) { return env_put_project_error_text::text_of(v); }, variant());
}

const platform::Error* EnvPutProjectError::source() const {
    const auto* write = std::get_if<Write>(&variant());
    // Skips the environment error and returns its cause, since `message` already is that error's
    // text and a printed chain would repeat it.
    return write ? held_error(write->error).source() : nullptr;
}

} // namespace bundra::model
