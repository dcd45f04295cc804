#pragma once

#include "platform/error/error.hpp"

#include <cstdint>
#include <string>

namespace bundra::model {

// The refusal to write a project file larger than its readers accept: no later command could
// read the project again.
class ProjectFileTooLarge final : public platform::Error {
public:
    ProjectFileTooLarge(std::string file_name, std::uint64_t limit) : file_name_(std::move(file_name)), limit_(limit) {}
    // "`{file name}` would be larger than the limit of {limit} bytes, so it could not be read back"
    std::string message() const override;

private:
    std::string file_name_;
    std::uint64_t limit_;
};

} // namespace bundra::model
