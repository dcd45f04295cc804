#pragma once

#include "core/lock/lock.hpp"

#include "platform/error/error.hpp"

#include <string>

namespace bundra::lock {

// Two lock entries export one symbol name: `first` exported it before `second`. The message shows
// both entries as their lockfile lines.
class NameCollisionError final : public platform::Error {
public:
    NameCollisionError(std::string symbol, Project first, Project second)
        : symbol_(std::move(symbol)), first_(std::move(first)), second_(std::move(second)) {}

    const std::string& symbol() const { return symbol_; }
    const Project& first() const { return first_; }
    const Project& second() const { return second_; }
    std::string message() const override;

private:
    std::string symbol_;
    Project first_;
    Project second_;
};

// One lock entry lists a symbol name twice among its exports.
class SelfNameCollisionError final : public platform::Error {
public:
    SelfNameCollisionError(std::string symbol, Project project)
        : symbol_(std::move(symbol)), project_(std::move(project)) {}

    const std::string& symbol() const { return symbol_; }
    const Project& project() const { return project_; }
    std::string message() const override;

private:
    std::string symbol_;
    Project project_;
};

} // namespace bundra::lock
