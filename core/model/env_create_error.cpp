/*
 * Words a failed creation of the environment and exposes the write error behind it.
 */
#include "core/model/env_create_error.hpp"

#include "core/model/held_error.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string EnvCreateError::message() const {
    if (const auto* write = std::get_if<Write>(&variant()))
        return fmt::format("environment write error: {}", held_error(write->error).message());
    // What is not `Write` is taken to be `AlreadyExists`; a third alternative would make this
    // `std::get` throw.
    return fmt::format("refusing to overwrite `{}`", std::get<AlreadyExists>(variant()).path);
}

const platform::Error* EnvCreateError::source() const {
    const auto* write = std::get_if<Write>(&variant());
    return write ? &held_error(write->error) : nullptr;
}

} // namespace bundra::model
