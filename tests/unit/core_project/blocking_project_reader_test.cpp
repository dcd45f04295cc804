#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "core/project/memory_project.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bundra::project {
namespace {

// Owns its bytes, as a network kind's body or extracted file does.
struct OwningReader {
    std::string text;
    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        // Hands out at most what the buffer holds and drops it from the front, so the next call
        // goes on from there. With ten bytes left and a buffer of 16, the first call returns 10
        // and the next returns 0, which marks the end.
        const std::size_t count = std::min(buffer.size(), text.size());
        text.copy(buffer.data(), count);
        text.erase(0, count);
        return count;
    }
};

// A network kind stand-in: answers from memory and counts what it was asked.
struct CountingRemote {
    using Error = MemoryProjectError;

    MemoryProject project;
    // Counters are shared pointers so that const methods can raise them and so that the copy held
    // by an adapter counts into the same integers the test reads.
    std::shared_ptr<int> project_reads = std::make_shared<int>(0);
    std::shared_ptr<int> info_reads = std::make_shared<int>(0);

    auto read_project() const {
        ++*project_reads;
        return project.read_project();
    }
    auto read_info() const {
        ++*info_reads;
        return project.read_info();
    }
    auto read_meta() const { return project.read_meta(); }
    std::expected<OwningReader, Error> read_source(std::string_view path) const {
        const auto text = project.files.find(std::string(path));
        if (text == project.files.end()) return std::unexpected(Error(Error::FileNotFound{std::string(path)}));
        // The reader gets its own copy of the text, so it stays readable after the adapter and its
        // project are gone.
        return OwningReader{text->second};
    }
    auto lock_sources(const LockContext& context) const { return project.lock_sources(context); }
    auto stored_checksum_hex() const { return project.stored_checksum_hex(); }
    bool probe_invalid() const { return !project.info; }
};

static_assert(ProjectReader<BlockingProjectReader<CountingRemote>>);
static_assert(ProjectReader<MemoryProject>);

MemoryProject sample_project() {
    MemoryProject project;
    // The empty `usage` array matters: usages must come back as an empty list, which differs from
    // the nullopt given when there is no information.
    project.info = *model::decode_project_info(R"({"name":"a","version":"1.2.3","usage":[]})");
    project.meta = *model::decode_project_metadata(
        R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":{"a.sysml":{"value":"x","algorithm":"MD5"}}})");
    project.files.emplace("a.sysml", "package A;");
    project.recorded_sources.push_back(Source{Source::RemoteGit{"https://example.org/a.git"}});
    return project;
}

TEST(BlockingProjectReader, AnswersWithTheKindsOwnResults) {
    const CountingRemote remote{sample_project()};
    const BlockingProjectReader adapter(remote, make_runtime());

    EXPECT_EQ(adapter.read_version().value(), "1.2.3");
    EXPECT_EQ(adapter.read_usages().value(), std::vector<InterchangeProjectUsageRaw>{});
    // Version and usages come from the information alone.
    EXPECT_EQ(*remote.info_reads, 2);
    EXPECT_EQ(*remote.project_reads, 0);
    EXPECT_EQ(adapter.lock_sources({}).value(), remote.project.recorded_sources);
    EXPECT_EQ(adapter.checksum_canonical_hex().value(), remote.project.stored_checksum_hex().value()->hex);
    EXPECT_FALSE(adapter.probe_invalid());

    auto missing = adapter.read_source("b.sysml");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "project read error: file `b.sysml` not found");
}

TEST(BlockingProjectReader, AbsentInformationGivesAbsentVersionAndUsages) {
    CountingRemote remote{sample_project()};
    // Only the information goes. The metadata keeps its checksum entry, yet the canonical checksum
    // must be absent too, and each absence is a successful answer holding nullopt, not an error.
    remote.project.info.reset();
    const BlockingProjectReader adapter(remote, make_runtime());
    EXPECT_EQ(adapter.read_version().value(), std::nullopt);
    EXPECT_EQ(adapter.read_usages().value(), std::nullopt);
    EXPECT_EQ(adapter.checksum_canonical_hex().value(), std::nullopt);
    EXPECT_TRUE(adapter.probe_invalid());
}

TEST(BlockingProjectReader, RuntimeLivesUntilTheLastShareIsDropped) {
    using Adapter = BlockingProjectReader<CountingRemote>;
    auto runtime = make_runtime();
    const std::weak_ptr<Runtime> watch = runtime;
    auto first = std::make_optional<Adapter>(CountingRemote{sample_project()}, runtime);
    auto second = std::make_optional<Adapter>(CountingRemote{sample_project()}, runtime);
    // Drops the test's own share, leaving one for each adapter, so the counts below are exact: 2,
    // then 3 once a source is open.
    runtime.reset();

    EXPECT_FALSE(second->read_source("missing"));
    EXPECT_EQ(watch.use_count(), 2); // a failed open keeps no share
    auto reader = std::make_optional(second->read_source("a.sysml").value());
    EXPECT_EQ(watch.use_count(), 3);

    first.reset();
    EXPECT_EQ(second->read_version().value(), "1.2.3");
    // With both adapters gone, the open reader holds the last share; it must still deliver all ten
    // bytes.
    second.reset();
    EXPECT_FALSE(watch.expired());
    std::string out(16, '\0');
    EXPECT_EQ(reader->read(out).value(), 10u);
    EXPECT_EQ(out.substr(0, 10), "package A;");
    EXPECT_EQ(reader->read(out).value(), 0u);
    reader.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace bundra::project
