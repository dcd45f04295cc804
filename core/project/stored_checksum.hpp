#pragma once

#include <string>

namespace bundra::project {

// What a project is as stored, comparable with a checksum recorded elsewhere: the canonical
// checksum of a source project, or the SHA-256 of a whole `.kpar` file. Values of different
// forms never compare equal.
struct StoredChecksum {
    enum class Form { Project, Kpar };
    Form form = Form::Project;
    std::string hex; // 64 lowercase hexadecimal digits

    static StoredChecksum project(std::string hex) { return {Form::Project, std::move(hex)}; }
    static StoredChecksum kpar(std::string hex) { return {Form::Kpar, std::move(hex)}; }

    friend bool operator==(const StoredChecksum&, const StoredChecksum&) = default;
};

} // namespace bundra::project
