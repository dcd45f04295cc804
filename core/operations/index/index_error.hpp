#pragma once

#include "platform/error/error.hpp"

#include <optional>
#include <string>

namespace bundra::operations {

// The failure of an index maintenance command with an optional hint for the user. Its
// message already holds the whole chain of `inner`, so it has no cause of its own.
class IndexError final : public platform::Error {
public:
    IndexError(platform::ErrorPtr inner, std::optional<std::string> suggestion)
        : inner_(std::move(inner)), suggestion_(std::move(suggestion)) {}

    const platform::Error& inner() const { return *inner_; }
    const std::optional<std::string>& suggestion() const { return suggestion_; }
    std::string message() const override;

private:
    platform::ErrorPtr inner_;
    std::optional<std::string> suggestion_;
};

} // namespace bundra::operations
