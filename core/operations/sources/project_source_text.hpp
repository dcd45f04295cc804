#pragma once

#include "core/project/local_src_project.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::operations {

// Why a source file of a project directory could not be taken as text: the project refused or
// could not open the path, or the open file could not be read or is not UTF-8 (`ReadFile` with
// the path as the metadata names it).
using SourceTextError = std::variant<project::ProjectError, platform::fs::FsIoError>;

// The whole text of the project-relative `path`, confined to the project directory.
std::expected<std::string, SourceTextError> read_project_source_text(const project::LocalSrcProject& project,
                                                                     std::string_view path);

// The same checks, with the text handed to `each_block` a block at a time as it is read: memory
// stays bounded whatever the file's size.
std::expected<void, SourceTextError> scan_project_source_text(const project::LocalSrcProject& project,
                                                              std::string_view path,
                                                              const std::function<void(std::string_view)>& each_block);

} // namespace bundra::operations
