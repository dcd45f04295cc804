#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::interrupt {

// Work given up because the user interrupted it.
class InterruptedError final : public Error {
public:
    std::string message() const override;
};

} // namespace platform::interrupt
