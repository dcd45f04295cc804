#pragma once

#include "core/operations/auth/login_event.hpp"

#include <string>

namespace bundra::cli {

// Writes one log record per event of a login, at target `bundra::commands::auth`.
class CliLoginReporter final : public operations::LoginReporter {
public:
    explicit CliLoginReporter(std::string key) : key_(std::move(key)) {}
    void report(const operations::LoginEvent& event) override;

private:
    std::string key_; // names the variables of the basic-authentication hint
};

} // namespace bundra::cli
