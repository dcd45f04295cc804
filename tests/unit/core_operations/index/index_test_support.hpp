#pragma once

// A temporary local index with real archives, and captured logs, for the index command tests.

#include "tests/support/release_files.hpp"
#include "tests/unit/core_operations/kpar_fixture.hpp"

#include "core/operations/index/index_add.hpp"
#include "core/operations/index/index_init.hpp"
#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace operations_test {

// Every file (with its bytes) and directory below `dir`, by relative path.
inline std::map<std::string, std::string> tree_snapshot(const std::string& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string relative = std::filesystem::relative(entry.path(), dir).string();
        tree[relative] = entry.is_directory() ? std::string("<dir>") : read_file(entry.path().string());
    }
    return tree;
}

// The command's own error inside the index error wrapper.
template <class E>
const E& inner_error(const bundra::operations::IndexError& error) {
    const auto* inner = dynamic_cast<const E*>(&error.inner());
    if (inner == nullptr) throw std::logic_error("unexpected inner error: " + error.message());
    return *inner;
}

class IndexTest : public ::testing::Test {
public:
    // Declared before `tmp`, so that only what the commands leave behind counts as left over.
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    project_test::ScopedTmpdir tmp;
    std::string root = platform::fs::join(work.path(), "index");
    std::shared_ptr<platform::log::CaptureLogger> logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting log_scope{logger, platform::log::LevelFilter::Trace};

    void SetUp() override {
        QUARVE_SKIP_WITHOUT_RELEASE_FILES();
        ASSERT_TRUE(bundra::operations::index_init(root).has_value());
    }

    std::string at(std::string_view relative) const { return platform::fs::join(root, std::string(relative)); }
    std::string file(std::string_view relative) const { return read_file(at(relative)); }
    bool exists(std::string_view relative) const { return std::filesystem::exists(at(relative)); }

    // The data type library under another identity and version, as an archive.
    std::string archive(std::optional<std::string> publisher, std::string name, std::string version) {
        KparProject project = stdlib_project();
        project.info.publisher = std::move(publisher);
        project.info.name = std::move(name);
        project.info.version = version;
        return project.write(work.path(), project.info.name + "-" + version + ".kpar");
    }
    std::string acme_archive(std::string version) { return archive("Acme Corp", "My Lib", std::move(version)); }

    void add(const std::string& kpar, std::optional<std::string> iri = std::nullopt) {
        auto added = bundra::operations::index_add(iri, kpar, root);
        ASSERT_TRUE(added.has_value()) << added.error().message();
    }

    std::vector<std::string> messages_at(platform::log::Level level) const {
        std::vector<std::string> found;
        for (const auto& entry : logger->entries()) {
            if (entry.level == level) found.push_back(entry.message);
        }
        return found;
    }
};

inline constexpr std::string_view kAcmeIri = "pkg:bundra/acme-corp/my-lib";
inline constexpr std::string_view kAcmeDir = "acme-corp/my-lib";

} // namespace operations_test
