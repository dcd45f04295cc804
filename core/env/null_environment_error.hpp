#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace bundra::env {

// Every lookup in the environment that never holds a project.
class NullEnvironmentIsEmpty final : public platform::Error {
public:
    std::string message() const override { return "null environment contains no packages"; }
};

} // namespace bundra::env
