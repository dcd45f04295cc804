#pragma once

// What the project-command tests share: a private directory per test, project files, the shared
// standard library, and real archives read back with `unzip`.

#include "tests/unit/core_env/copy_test_support.hpp"

#include "tests/support/test_paths.hpp"

#include "core/model/project_metadata.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace operations_test {

using namespace env_test;

// A directory that lives as long as the test.
class Workdir {
public:
    const std::string& path() const { return dir_.path(); }
    std::string operator/(std::string_view relative) const { return platform::fs::join(dir_.path(), relative); }

private:
    platform::fs::TempDir dir_ = platform::fs::TempDir::create().value();
};

// The directory of a project of the published standard library, e.g. "Kernel Libraries/Kernel
// Data Type Library".
inline std::string stdlib_dir(std::string_view library) {
    return platform::fs::join(quarve_test_shared_dir(),
                              platform::fs::join("data/sysml-release/sysml.library", std::string(library)));
}

// A metadata index as (symbol, path) pairs, in its order.
using IndexEntries = std::vector<std::pair<std::string, std::string>>;

inline IndexEntries index_of(const bundra::model::InterchangeProjectMetadataRaw& meta) {
    return IndexEntries(meta.index.begin(), meta.index.end());
}

// A writable copy of a directory tree.
inline void copy_tree(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The entry names of a real archive, in central-directory order.
inline std::vector<std::string> zip_names(const std::string& archive) {
    return lines_of(run({"unzip", "-Z1", archive}));
}

// One member's bytes.
inline std::string zip_member(const std::string& archive, const std::string& name) {
    return run({"unzip", "-p", archive, name});
}

// `unzip -Z -T` lines of the entries: mode, version, system, size, type, method, time, name.
inline std::vector<std::string> zip_details(const std::string& archive) {
    std::vector<std::string> details;
    for (const auto& line : lines_of(run({"unzip", "-Z", "-T", archive}))) {
        if (line.starts_with("-")) details.push_back(line);
    }
    return details;
}

} // namespace operations_test
