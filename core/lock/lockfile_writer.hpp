#pragma once

#include "core/lock/lock.hpp"

#include "platform/error/error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace bundra::lock {

// The key lines of one project as the lockfile holds them below its `[[project]]` line, each
// ending in a line feed: `name = "…"`, lists one element per line, empty lists left out. Every
// string is escaped. Collision messages show projects in this form.
std::string lock_project_to_table(const Project& project);

// A lock whose archive size a TOML integer cannot hold (above 2^63 - 1): writing it would give a
// lockfile that no reader accepts, so the writer refuses it instead.
class LockWriteError final : public platform::Error {
public:
    LockWriteError(std::string project_name, std::uint64_t kpar_size)
        : project_name_(std::move(project_name)), kpar_size_(kpar_size) {}

    const std::string& project_name() const { return project_name_; }
    std::uint64_t kpar_size() const { return kpar_size_; }
    std::string message() const override;

private:
    std::string project_name_;
    std::uint64_t kpar_size_;
};

// The whole text of a lockfile: the header comment, an empty line, `lock_version`, then
// each project after an empty line and `[[project]]`, in the order the lock holds them (callers
// canonicalize first). Every line ends with a line feed.
std::expected<std::string, LockWriteError> lock_to_toml(const Lock& lock);

} // namespace bundra::lock
