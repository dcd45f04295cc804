#pragma once

#include "core/model/project_usage.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string>

namespace bundra::project {

// A usage of unknown form reached code that only validated usages reach: a fault of the caller,
// reported as a value so that it never stops the process. Its cause lists the usage's keys.
class UnknownUsageError final : public platform::Error {
public:
    explicit UnknownUsageError(std::string keys_text) : keys_(std::move(keys_text)) {}
    std::string message() const override;
    const platform::Error* source() const override { return &keys_; }

private:
    platform::MessageError keys_;
};

// The identifier of the project a validated usage names: its resource IRI as written, or the
// identifier of its publisher and name, the same for the directory and the `.kpar` form.
std::expected<std::string, UnknownUsageError> usage_project_iri(const model::InterchangeProjectUsage& usage);

} // namespace bundra::project
