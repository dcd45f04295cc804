#pragma once

// Real `.kpar` archives for the index and publish tests, made from the published standard
// library (QUARVE_SHARED_DIR) and zipped by the test itself.

#include "tests/support/test_paths.hpp"
#include "tests/unit/core_operations/operations_test_support.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include "core/model/json_text.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/zip/zip_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace operations_test {

using project_test::read_file;
using project_test::write_file;

struct ZipMember {
    std::string name;
    std::string bytes;
    platform::zip::Method method = platform::zip::Method::Deflated;
    std::uint32_t mode = 0100644;
};

inline void write_kpar(const std::string& path, const std::vector<ZipMember>& members) {
    auto writer = platform::zip::ZipWriter::create(path);
    ASSERT_TRUE(writer.has_value()) << path;
    for (const ZipMember& member : members) {
        ASSERT_TRUE(writer->start_entry(member.name, {.method = member.method, .unix_mode = member.mode}).has_value());
        ASSERT_TRUE(writer->write(member.bytes).has_value());
    }
    ASSERT_TRUE(writer->finish().has_value());
}

inline constexpr std::string_view kDataTypeLibrary = "Kernel Libraries/Kernel Data Type Library";

// A project as an archive holds it: both project files, then the other files.
struct KparProject {
    bundra::model::InterchangeProjectInfoRaw info;
    bundra::model::InterchangeProjectMetadataRaw meta;
    std::vector<ZipMember> files;

    std::vector<ZipMember> members() const {
        std::vector<ZipMember> all{{".project.json", bundra::model::to_pretty_json_string(info)},
                                   {".meta.json", bundra::model::to_pretty_json_string(meta)}};
        all.insert(all.end(), files.begin(), files.end());
        return all;
    }
    std::string write(const std::string& dir, const std::string& name) const {
        const std::string path = platform::fs::join(dir, name);
        write_kpar(path, members());
        return path;
    }
    ZipMember* file(std::string_view name) {
        const auto found = std::find_if(files.begin(), files.end(), [&](const ZipMember& m) { return m.name == name; });
        return found == files.end() ? nullptr : &*found;
    }
};

// A standard-library project exactly as published, its sources in name order.
inline KparProject stdlib_project(std::string_view library = kDataTypeLibrary) {
    const std::string dir = stdlib_dir(library);
    KparProject project{
        bundra::model::decode_project_info(read_file(platform::fs::join(dir, ".project.json"))).value(),
        bundra::model::decode_project_metadata(read_file(platform::fs::join(dir, ".meta.json"))).value(),
        {}};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        project.files.push_back({name, read_file(platform::fs::join(dir, name))});
    return project;
}

inline std::string sha256_of(std::string_view bytes) { return platform::crypto::sha256_hex(bytes); }

// The KerML data type library made fit for publishing: a publisher and a licence with its text,
// a SHA-256 checksum for every source, its standard-library usage without a version
// constraint, a readme and a changelog.
inline KparProject publishable_project() {
    KparProject project = stdlib_project();
    project.info.publisher = "Acme Corp";
    project.info.license = "MIT";
    for (auto& usage : project.info.usage)
        std::get<bundra::model::InterchangeProjectUsageRaw::Resource>(usage.form).version_constraint.reset();
    project.meta.checksum.emplace();
    for (const ZipMember& source : project.files)
        project.meta.checksum->insert_or_assign(source.name, {sha256_of(source.bytes), "SHA256"});
    project.files.push_back({"LICENSES/MIT.txt", "MIT License\n"});
    project.files.push_back({"README.md", "# Data types\n"});
    project.files.push_back({"CHANGELOG.md", "## 1.0.0\n"});
    return project;
}

} // namespace operations_test
