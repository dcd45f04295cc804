/*
 * Computes the digest that identifies a project from its two records. For a source directory, the
 * records are read, the checksum entries are brought to one form in memory, and both records are
 * then hashed as compact JSON. Equal contents thus give equal digests however the checksums were
 * recorded.
 */
#include "core/model/project_checksum.hpp"

#include "core/model/json_text.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/model/source_file_digest.hpp"
#include "platform/crypto/hex.hpp"
#include "platform/unicode/case_mapping.hpp"

namespace bundra::model {
namespace {

constexpr std::string_view kSha256 = "SHA256";

// Every entry made a SHA256 entry, computed from its file unless it already is one.
ProjectResult<void> normalize_checksums(std::string_view project_dir, InterchangeProjectMetadataRaw& metadata) {
    if (!metadata.checksum) return {};
    for (auto& [key, entry] : *metadata.checksum) {
        // The match is exact: an entry marked `sha256` is computed again from its file.
        if (entry.algorithm == kSha256) {
            // The value is hashed as text, so `AB12` and `ab12` would otherwise give different
            // project digests.
            entry.value = platform::unicode::to_lower(entry.value);
            continue;
        }
        // The entry's key is the file's path within the project. The first file that fails ends
        // the whole computation.
        auto digest = source_file_sha256_hex(project_dir, key);
        if (!digest) return std::unexpected(std::move(digest.error()));
        entry.algorithm = kSha256;
        entry.value = std::move(*digest);
    }
    return {};
}

} // namespace

platform::crypto::Sha256Digest project_digest_sha256(const InterchangeProjectInfoRaw& info,
                                                     const InterchangeProjectMetadataRaw& metadata) {
    const std::string info_json = to_compact_json_string(info);
    const std::string metadata_json = to_compact_json_string(metadata);
    platform::crypto::Sha256 hasher;
    // The order is part of the digest, and nothing separates the two texts; changing either would
    // change every digest.
    hasher.update(info_json);
    hasher.update(metadata_json);
    return hasher.finish();
}

std::string project_digest_hex(const InterchangeProjectInfoRaw& info, const InterchangeProjectMetadataRaw& metadata) {
    return platform::crypto::hex_encode(project_digest_sha256(info, metadata));
}

ProjectResult<std::optional<std::string>> local_src_checksum_hex(const LocalSrcProject& project,
                                                                 ProjectRootsOf roots_of) {
    auto files = read_local_src_project(project, roots_of);
    if (!files) return std::unexpected(std::move(files.error()));
    auto& [info, metadata] = *files;
    if (!metadata) return std::nullopt;
    // This runs before the check for the information record, so an unreadable source file is an
    // error even when `.project.json` is absent.
    if (auto normalized = normalize_checksums(project.project_path, *metadata); !normalized)
        return std::unexpected(std::move(normalized.error()));
    if (!info) return std::nullopt;
    return project_digest_hex(*info, *metadata);
}

std::string sha256_digest_text(std::string_view hex) { return "sha256:" + std::string(hex); }

} // namespace bundra::model
