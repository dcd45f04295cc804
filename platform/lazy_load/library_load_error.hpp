#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::lazy_load {

// A shared library loaded on first use that cannot be opened, or lacks a function the program
// calls. The message names the library.
class LibraryLoadError final : public Error {
public:
    static LibraryLoadError cannot_open(std::string soname, std::string reason);
    static LibraryLoadError missing_function(std::string soname, std::string function);

    const std::string& soname() const { return soname_; }
    std::string message() const override;

private:
    LibraryLoadError(std::string soname, std::string function, std::string reason)
        : soname_(std::move(soname)), function_(std::move(function)), reason_(std::move(reason)) {}

    std::string soname_;
    std::string function_; // empty when the library itself cannot be opened
    std::string reason_;
};

} // namespace platform::lazy_load
