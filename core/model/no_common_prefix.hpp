#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace bundra::model {

// A path that cannot be expressed relative to a base directory.
class NoCommonPrefix final : public platform::Error {
public:
    NoCommonPrefix(std::string path, std::string root) : path_(std::move(path)), root_(std::move(root)) {}

    const std::string& path() const { return path_; }
    const std::string& root() const { return root_; }
    std::string message() const override;

private:
    std::string path_;
    std::string root_;
};

} // namespace bundra::model
