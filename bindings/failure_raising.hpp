#pragma once

#include "bindings/file_size_refusal.hpp"
#include "bindings/registered_errors.hpp"
#include "core/env/local_directory_env.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string>
#include <type_traits>

namespace bundra::py {

// Raisers for functions that hold the interpreter lock throughout: each either gives the value
// or throws the Python exception for the call guard.

// The registered `project` class with the error's chain text; a project file refused for its
// size is a ValueError.
[[noreturn]] inline void raise_project_chain(const platform::Error& error) {
    raise_if_file_too_large(error);
    raise_project_error(platform::format_error_chain(error)).raise();
}

template <class T, class E>
T value_or_raise_project(std::expected<T, E> result) {
    if (!result) raise_project_chain(result.error());
    return std::move(*result);
}

// RuntimeError with the error's chain text; a project file refused for its size is a ValueError.
template <class T, class E>
T value_or_runtime_error(std::expected<T, E> result) {
    if (!result) {
        raise_if_file_too_large(result.error());
        runtime_error_from_chain(result.error()).raise();
    }
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The environment at `env_path`, or the registered `env` class.
inline env::LocalDirectoryEnvironment open_env_or_raise(const std::string& env_path) {
    auto opened = env::open_local_env(env_path);
    if (!opened) env_error_to_python(opened.error()).raise();
    return std::move(*opened);
}

} // namespace bundra::py
