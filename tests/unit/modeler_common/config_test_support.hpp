#pragma once

// A temporary tree of configuration and model files, with the environment and current
// directory a test needs, all restored afterwards.

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace quarve::common::testing {

// Sets or unsets environment variables for the life of the value.
class ScopedEnv {
public:
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A canonical temporary root holding `.git`, so that no walk up leaves it, with HOME pointing
// at an empty `home` inside it and no XDG_CONFIG_HOME.
class ConfigTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_.emplace(platform::fs::TempDir::create().value());
        root_ = platform::fs::fs_canonicalize(tmp_->path()).value();
        mkdir(".git");
        mkdir("home");
        env_.set("HOME", path("home"));
        env_.set("XDG_CONFIG_HOME", std::nullopt);
        previous_cwd_ = platform::fs::fs_current_dir().value();
        cd("");
    }
    void TearDown() override { ASSERT_EQ(::chdir(previous_cwd_.c_str()), 0); }

    std::string path(const std::string& relative) const { return platform::fs::join(root_, relative); }
    void mkdir(const std::string& relative) {
        ASSERT_TRUE(platform::fs::fs_create_dir_all(path(relative)).has_value()) << relative;
    }
    void write(const std::string& relative, const std::string& content) {
        const std::string full = path(relative);
        ASSERT_TRUE(platform::fs::fs_create_dir_all(std::string(platform::fs::parent(full).value())).has_value());
        ASSERT_TRUE(platform::fs::fs_write(full, content).has_value()) << relative;
    }
    void cd(const std::string& relative) { ASSERT_EQ(::chdir(path(relative).c_str()), 0) << relative; }
    // The user-wide file below HOME.
    void write_user_config(const std::string& content) { write("home/.config/quarve/quarve.toml", content); }

    ScopedEnv env_;
    std::optional<platform::fs::TempDir> tmp_;
    std::string root_;
    std::string previous_cwd_;
};

} // namespace quarve::common::testing
