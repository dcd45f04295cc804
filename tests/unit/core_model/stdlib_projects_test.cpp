/*
 * Compares the standard library records built into the program with the library folders as
 * published. Each folder's JSON files are decoded, known mistakes in them are repaired, and
 * checksums are computed where needed, which gives the record the embedded table must equal.
 * Further tests need only the table: they check lookup by exact IRI, that usages resolve within
 * it, and that each call yields a separate copy. The folder comparison is skipped when the release
 * files are not available.
 */
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/model/stdlib_projects.hpp"
#include "tests/support/release_files.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace bundra::model {
namespace {

const std::filesystem::path library_root =
    std::filesystem::path(QUARVE_SHARED_DIR) / "data/sysml-release/sysml.library";
const std::string omg = "https://www.omg.org/spec/";
const std::string quantities_iri = omg + "SysML/20250201/Quantities-and-Units-Domain-Library.kpar";

// Throws on failure so that callers can use the text directly. The test framework turns the
// exception into a failure of the running test.
std::string read_file(const std::filesystem::path& path) {
    auto bytes = platform::fs::fs_read_to_string(path.string());
    if (!bytes) throw std::runtime_error(bytes.error().message());
    return *bytes;
}

// The published files name two files that do not exist, lack the USCU alias,
// and name the quantities library by IRIs no library has; the embedded records
// carry the repaired forms.
void repair_published_info(InterchangeProjectInfoRaw& info) {
    // Changes the usages in place. The correct IRI ends in `Units-Domain-Library.kpar` and so does
    // not match the suffix, which makes a second run harmless. `std::get` throws if a usage is not
    // of the resource form.
    for (auto& usage : info.usage) {
        auto& resource = std::get<InterchangeProjectUsageRaw::Resource>(usage.form).resource;
        if (resource.ends_with("/20250201/Quantities-and-Units-Library.kpar")) resource = quantities_iri;
    }
}

platform::json::OrderedMap<std::string> repaired_index(const platform::json::OrderedMap<std::string>& published) {
    // Goes through a sorted map because the ordered map keeps insertion order: the published order
    // is replaced by sorting on the symbol, and renamed or added symbols land in their sorted
    // place.
    std::map<std::string, std::string> sorted;
    for (const auto& [symbol, file] : published)
        sorted[symbol] = file;
    // Each repair is tied to a symbol being present, so the same function can run on all libraries
    // and leaves the others merely sorted. `erase` returns the number of entries removed, so the
    // corrected name is added only where the wrong one stood.
    if (sorted.contains("AnalysisCases")) sorted["AnalysisCases"] = "AnalysisCases.sysml";
    if (sorted.erase("RequirementsDerivation") == 1) sorted["RequirementDerivation"] = "RequirementDerivation.sysml";
    if (sorted.contains("USCustomaryUnits")) sorted["USCU"] = "USCustomaryUnits.sysml";
    platform::json::OrderedMap<std::string> index;
    for (auto& [symbol, file] : sorted)
        index.insert_or_assign(symbol, file);
    return index;
}

// One entry per distinct indexed file, in index order, with the file's own
// SHA-256.
platform::json::OrderedMap<InterchangeProjectChecksumRaw>
checksums_of(const std::filesystem::path& dir, const platform::json::OrderedMap<std::string>& index) {
    platform::json::OrderedMap<InterchangeProjectChecksumRaw> checksums;
    // Several symbols can share a file: `USCU` and `USCustomaryUnits` both point to
    // `USCustomaryUnits.sysml`, which is hashed once and gets one entry.
    for (const auto& [symbol, file] : index) {
        if (!checksums.contains(file))
            checksums.insert_or_assign(file, {platform::crypto::sha256_hex(read_file(dir / file)), "SHA256"});
    }
    return checksums;
}

// The index must be repaired before the checksums are computed, because they are taken from the
// files it names and reading a file that does not exist throws. Only libraries on the SysML
// metamodel get computed checksums; the others keep what their file says. The metadata must have a
// metamodel, as it is dereferenced unchecked.
InterchangeProjectMetadataRaw expected_meta(const std::filesystem::path& dir) {
    auto meta = decode_project_metadata(read_file(dir / ".meta.json")).value();
    meta.index = repaired_index(meta.index);
    if (meta.metamodel->ends_with("/SysML/20250201")) meta.checksum = checksums_of(dir, meta.index);
    return meta;
}

// The pointer refers into the given table, so the table must outlive it. Each IRI needs at least
// one project, since the first is read without a check.
const ProjectContents* embedded_named(const StdlibTable& table, const std::string& name) {
    for (const auto& [iri, projects] : table)
        if (projects.front().info->name == name) return &projects.front();
    return nullptr;
}

// The order of the result is whatever the file system gives. The test that uses it finds records
// by name and does not depend on it.
std::vector<std::filesystem::path> published_library_dirs() {
    std::vector<std::filesystem::path> dirs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(library_root))
        if (entry.path().filename() == ".project.json") dirs.push_back(entry.path().parent_path());
    return dirs;
}

TEST(StdlibProjects, EmbeddedRecordsEqualThePublishedFolders) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const auto table = stdlib_projects();
    const auto dirs = published_library_dirs();
    // Without this count, a search that found nothing would let the loop below pass without
    // comparing anything.
    ASSERT_EQ(dirs.size(), 10U);
    std::size_t digests = 0;
    for (const auto& dir : dirs) {
        SCOPED_TRACE(dir.string());
        auto info = decode_project_info(read_file(dir / ".project.json")).value();
        repair_published_info(info);
        const ProjectContents* embedded = embedded_named(table, info.name);
        ASSERT_NE(embedded, nullptr);
        EXPECT_EQ(*embedded->info, info);
        const auto meta = expected_meta(dir);
        EXPECT_EQ(*embedded->meta, meta);
        EXPECT_TRUE(embedded->files.empty());
        // Summed over all folders and compared at the end, so that checksums missing from both
        // sides would still be noticed.
        digests += meta.checksum ? meta.checksum->size() : 0;
        for (const auto& [symbol, file] : meta.index)
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / file)) << file;
    }
    EXPECT_EQ(digests, 58U);
}

TEST(StdlibProjects, TableIsLookedUpByExactIri) {
    const auto table = stdlib_projects();
    EXPECT_EQ(table.size(), 10U);
    std::size_t symbols = 0;
    for (const auto& [iri, projects] : table) {
        ASSERT_EQ(projects.size(), 1U) << iri;
        EXPECT_TRUE(iri.starts_with(omg) && iri.ends_with(".kpar")) << iri;
        // Each library may use only libraries that are themselves in the table, so dependencies
        // can be resolved without leaving it.
        for (const auto& usage : projects.front().info->usage) {
            const auto& resource = std::get<InterchangeProjectUsageRaw::Resource>(usage.form).resource;
            EXPECT_TRUE(table.contains(resource)) << resource;
        }
        symbols += projects.front().meta->index.size();
    }
    EXPECT_EQ(symbols, 95U);
    const std::string systems = omg + "SysML/20250201/Systems-Library.kpar";
    EXPECT_TRUE(table.contains(systems));
    // Neither a difference in letter case nor a missing `.kpar` suffix is forgiven.
    EXPECT_FALSE(table.contains(omg + "sysml/20250201/Systems-Library.kpar"));
    EXPECT_FALSE(table.contains(omg + "SysML/20250201/Systems-Library"));
}

TEST(StdlibProjects, QuantitiesAliasAndChecksumMaps) {
    const auto table = stdlib_projects();
    const auto& quantities = *table.at(quantities_iri).front().meta;
    EXPECT_EQ(*quantities.index.find("USCU"), "USCustomaryUnits.sysml");
    EXPECT_EQ(*quantities.index.find("USCustomaryUnits"), "USCustomaryUnits.sysml");
    // Checksums are counted per file rather than per symbol, so the two symbols for
    // `USCustomaryUnits.sysml` add one entry, not two.
    EXPECT_EQ(quantities.checksum->size(), 23U);
    const auto& kernel = *table.at(omg + "KerML/20250201/Semantic-Library.kpar").front().meta;
    EXPECT_FALSE(kernel.checksum.has_value());
    const auto& cause = *table.at(omg + "SysML/20250201/Cause-and-Effect-Domain-Library.kpar").front().meta;
    EXPECT_EQ(cause.checksum->find("CausationConnections.sysml")->value,
              "ad96c5282470e30d859582560225a75091b7c8058c0b949608e9dd07c130b661");
}

// Equal sizes plus finding each IRI of the first table in the second prove that the sets of IRIs
// match. Only the info and metadata are compared, not the files.
bool same_records(const StdlibTable& a, const StdlibTable& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [iri, projects] : a) {
        const auto other = b.find(iri);
        if (other == b.end() || other->second.size() != projects.size()) return false;
        for (std::size_t i = 0; i < projects.size(); ++i)
            if (projects[i].info != other->second[i].info || projects[i].meta != other->second[i].meta) return false;
    }
    return true;
}

TEST(StdlibProjects, EveryCallBuildsAnIndependentTable) {
    auto first = stdlib_projects();
    const auto second = stdlib_projects();
    EXPECT_TRUE(same_records(first, second));
    // Changing one table must not show in another. The last check builds a third table to show
    // that the source behind them is untouched as well.
    first.begin()->second.front().info->name = "changed";
    EXPECT_FALSE(same_records(first, second));
    EXPECT_TRUE(same_records(second, stdlib_projects()));
}

// Two entries with the same IRI are collected under one key instead of the later replacing the
// earlier. A text that does not decode, here a lone `{`, throws an internal error rather than
// being returned as a result.
TEST(StdlibProjects, ParseKeepsRepeatedIrisAndRefusesBrokenTexts) {
    const auto& entry = stdlib_texts().front();
    EXPECT_EQ(parse_stdlib_table(std::vector{entry, entry}).at(std::string(entry.iri)).size(), 2U);
    const StdlibText broken{entry.iri, "{", entry.meta_json};
    EXPECT_THROW(parse_stdlib_table(std::span(&broken, 1)), platform::InternalError);
}

} // namespace
} // namespace bundra::model
