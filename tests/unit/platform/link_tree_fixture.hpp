#pragma once

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::fs {

// A temporary folder, named by its real path so that links written with it compare as the code
// resolves them, in which a test lays out folders, files and links.
class LinkTreeTest : public ::testing::Test {
protected:
    void make_dirs(std::initializer_list<const char*> names) {
        auto dir = TempDir::create();
        ASSERT_TRUE(dir.has_value());
        tmp_.emplace(std::move(*dir));
        char resolved[PATH_MAX];
        ASSERT_NE(::realpath(tmp_->path().c_str(), resolved), nullptr);
        base_ = resolved;
        for (const char* name : names) ASSERT_TRUE(fs_create_dir(at(name)).has_value());
    }
    std::string at(std::string_view relative) const { return base_ + "/" + std::string(relative); }
    void link(std::string_view name, const std::string& text) const {
        ASSERT_EQ(::symlink(text.c_str(), at(name).c_str()), 0) << name;
    }
    bool exists(std::string_view name) const {
        struct stat st {};
        return ::lstat(at(name).c_str(), &st) == 0;
    }
    // The names in the folder `relative`, sorted, without `.` and `..`.
    std::vector<std::string> names_in(std::string_view relative) const {
        std::vector<std::string> names;
        DIR* dir = ::opendir(at(relative).c_str());
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr)
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        if (dir) ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<TempDir> tmp_;
    std::string base_;
};

} // namespace platform::fs
