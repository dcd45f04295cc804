#pragma once

#include "platform/error/error.hpp"

#include <expected>
#include <string>

namespace bundra::cli {

// What a command body returns: success, or the error the run prints with its causes.
using CliResult = std::expected<void, platform::ErrorPtr>;

// An error with a fixed message and no cause.
inline platform::ErrorPtr message_error(std::string message) {
    return platform::make_error<platform::MessageError>(std::move(message));
}

// A failure with a fixed message and no cause.
inline CliResult cli_failure(std::string message) { return std::unexpected(message_error(std::move(message))); }

} // namespace bundra::cli
