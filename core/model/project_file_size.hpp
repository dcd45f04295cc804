#pragma once

#include "core/model/project_file_access_error.hpp"
#include "platform/json/function_ref.hpp"
#include "platform/json/json_writer.hpp"

#include <cstdint>
#include <expected>
#include <string_view>

namespace bundra::model {

// Refuses a project file of `size` bytes at `path` that its readers would not accept (more than
// `project_file_limit()`), so that nothing is written.
std::expected<void, ProjectError> check_project_file_size(std::string_view path, std::uint64_t size);

// The bytes of the pretty text that `write_value` produces plus its final line feed, counted
// without keeping the text.
std::uint64_t pretty_file_size(platform::json::FunctionRef<void(platform::json::Writer&)> write_value);

} // namespace bundra::model
