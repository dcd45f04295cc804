/*
 * Checks a project whose records and source texts are held in memory, mainly how its checksum is
 * formed. One helper builds a project around a given checksum map, and another hashes the expected
 * canonical text, so a test states the map before and after canonicalisation and compares digests.
 * The remaining tests cover absent records or texts, reading a source, and the lock sources, which
 * are returned as recorded.
 */
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/memory_project.hpp"
#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

// The argument is spliced in as raw JSON and must be a valid checksum object, because the decoded
// results are dereferenced without a check. The text of a.sysml is ten characters long, which the
// read test relies on.
MemoryProject project_with(std::string_view checksum_json) {
    MemoryProject project;
    project.info = *model::decode_project_info(R"({"name":"m","version":"1.0.0"})");
    project.meta = *model::decode_project_metadata(
        std::string(R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":)") + std::string(checksum_json) + "}");
    project.files.emplace("a.sysml", "0123456789");
    return project;
}

// The digest input as the canonical form writes it, hashed here independently of the writer.
std::string digest_of(std::string_view checksum_json) {
    // The hashed input is the compact info record followed directly by the compact metadata, with
    // no separator. Spacing and key order count, since any difference changes the digest.
    return platform::crypto::sha256_hex(std::string(R"({"name":"m","version":"1.0.0"})") +
                                        R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":)" +
                                        std::string(checksum_json) + "}");
}

TEST(MemoryProject, StoredChecksumCanonicalisesEveryEntry) {
    const std::string a_digest = platform::crypto::sha256_hex("0123456789");
    struct Case {
        std::string recorded;
        std::string canonical;
    };
    // The file gone.sysml has no text in the project, so reading it would fail the case; "ABC-12f"
    // also shows that a value need not be valid hex.
    const std::vector<Case> cases = {
        // Not exactly "SHA256": recomputed from the text.
        {R"({"a.sysml":{"value":"x","algorithm":"sha256"}})",
         R"({"a.sysml":{"value":")" + a_digest + R"(","algorithm":"SHA256"}})"},
        {R"({"a.sysml":{"value":"x","algorithm":"MD5"}})",
         R"({"a.sysml":{"value":")" + a_digest + R"(","algorithm":"SHA256"}})"},
        // Exactly "SHA256": lowered, the text not read, a wrong value kept.
        {R"({"gone.sysml":{"value":"ABC-12f","algorithm":"SHA256"}})",
         R"({"gone.sysml":{"value":"abc-12f","algorithm":"SHA256"}})"},
        {"{}", "{}"},
    };
    for (const auto& [recorded, canonical] : cases) {
        const auto project = project_with(recorded);
        EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::project(digest_of(canonical))) << recorded;
        EXPECT_EQ(project.checksum_canonical_hex().value(), digest_of(canonical)) << recorded;
    }
}

TEST(MemoryProject, MissingTextsAndRecords) {
    auto no_text = project_with(R"({"b.sysml":{"value":"x","algorithm":"MD5"}})");
    // With the info record gone as well, the missing text is still the error reported, so it takes
    // precedence over the missing record.
    no_text.info.reset();
    EXPECT_EQ(no_text.stored_checksum_hex().error().message(), "project read error: file `b.sysml` not found");

    auto no_meta = project_with("{}");
    no_meta.meta.reset();
    EXPECT_TRUE(no_meta.read_project().value().first.has_value());
    EXPECT_FALSE(no_meta.read_project().value().second.has_value());
    EXPECT_EQ(no_meta.stored_checksum_hex().error().message(),
              "project is missing `.project.json` and/or `.meta.json` files");
    // The same absent record is an error for the stored checksum but a successful nullopt here.
    EXPECT_EQ(no_meta.checksum_canonical_hex().value(), std::nullopt);
}

TEST(MemoryProject, SourcesAreFoundByTheExactPathAndReadInPlace) {
    auto project = project_with("{}");
    // Paths are compared as plain keys without normalisation, whereas a directory project opens
    // "a/./b.sysml".
    EXPECT_EQ(project.read_source("./a.sysml").error().message(), "project read error: file `./a.sysml` not found");
    auto reader = project.read_source("a.sysml").value();
    std::array<char, kSourceBufferSize> buffer;
    // The reader keeps its position: the first call delivers all ten bytes, the second returns 0
    // for the end.
    EXPECT_EQ(reader.read(buffer).value(), 10u);
    EXPECT_EQ(reader.read(buffer).value(), 0u);

    EXPECT_EQ(project.lock_sources({}).value(), std::vector<Source>{});
    project.recorded_sources = {Source{Source::IndexKpar{"https://i/p.kpar", 3, "d"}}};
    EXPECT_EQ(project.lock_sources({"/w"}).value(), project.recorded_sources);
}

} // namespace
} // namespace bundra::project
