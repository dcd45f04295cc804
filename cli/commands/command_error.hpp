#pragma once

#include "cli/commands/cli_result.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace bundra::cli {

// A command's own failure text, with the error that led to it as its cause (if any).
class CommandError final : public platform::Error {
public:
    explicit CommandError(std::string text, platform::ErrorPtr cause = nullptr)
        : text_(std::move(text)), cause_(std::move(cause)) {}
    std::string message() const override { return text_; }
    const platform::Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    platform::ErrorPtr cause_;
};

inline std::unexpected<platform::ErrorPtr> command_failure(std::string text, platform::ErrorPtr cause = nullptr) {
    return std::unexpected(platform::make_error<CommandError>(std::move(text), std::move(cause)));
}

// Any error value, held as the command's error unchanged.
template <class E>
std::unexpected<platform::ErrorPtr> command_failure_from(E error) {
    return std::unexpected(platform::ErrorPtr(std::make_shared<const E>(std::move(error))));
}

} // namespace bundra::cli
