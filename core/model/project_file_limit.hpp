#pragma once

#include <cstdint>

namespace bundra::model {

// The most bytes of one `.project.json`, `.meta.json` or index JSON file we read into memory (a
// build setting): downloaded projects and indexes choose their sizes.
std::uint64_t project_file_limit();

} // namespace bundra::model
