#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace bundra::resolve {

// The error of a resolver that cannot fail: no value of it can be made, so a result that would
// carry one is always a success and a variant that would carry one never occurs.
class Infallible final : public platform::Error {
public:
    Infallible() = delete;
    std::string message() const override { return {}; }
};

} // namespace bundra::resolve
