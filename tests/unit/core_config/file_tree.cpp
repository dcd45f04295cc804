/*
 * Builds throwaway directory trees for tests and switches the working directory for a scope. File
 * operations pass through `checked`, which turns an error result into an exception, so a broken
 * setup stops the test instead of yielding odd results.
 */
#include "tests/unit/core_config/file_tree.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace bundra::config::testing {
namespace {

template <class T>
T checked(std::expected<T, platform::fs::FsIoError> result) {
    if (!result) throw std::runtime_error(result.error().message());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace

FileTree::FileTree() : dir_(checked(platform::fs::TempDir::create())) {}

std::string FileTree::path(std::string_view relative) const { return platform::fs::join(root(), relative); }

std::string FileTree::write(std::string_view relative, std::string_view content) const {
    const std::string full = path(relative);
    if (const auto parent = platform::fs::parent(full)) checked(platform::fs::fs_create_dir_all(*parent));
    checked(platform::fs::fs_write(full, content));
    return full;
}

std::string FileTree::mkdir(std::string_view relative) const {
    const std::string full = path(relative);
    checked(platform::fs::fs_create_dir_all(full));
    return full;
}

// The target is stored as given, not joined to the root, so a relative one resolves from the
// link's own directory.
void FileTree::symlink(std::string_view target, std::string_view relative_link) const {
    if (::symlink(std::string(target).c_str(), path(relative_link).c_str()) != 0)
        throw std::runtime_error("symlink failed");
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) : previous_(checked(platform::fs::fs_current_dir())) {
    // On a throw here the destructor never runs, which is fine because the directory has not
    // changed.
    if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
}

// Reports a test failure rather than throwing, since an exception leaving a destructor ends the
// process.
ScopedCurrentDir::~ScopedCurrentDir() {
    if (::chdir(previous_.c_str()) != 0) ADD_FAILURE() << "could not return to " << previous_;
}

} // namespace bundra::config::testing
