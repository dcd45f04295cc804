#pragma once

#include "core/model/project_checksum.hpp"
#include "core/project/canonicalization_error.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/source_reader.hpp"
#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/unicode/case_mapping.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The canonical checksum: a digest of the information and the metadata after every per-file
// checksum has been made SHA256 with a lowercase value, so that equal projects agree whatever
// kind holds them. Written once over a kind's `read_info`, `read_meta` and `read_source`; the
// names are the reading interface's, and everything runs on the calling thread.
namespace bundra::project {

inline constexpr std::string_view kCanonicalAlgorithm = "SHA256";

// SHA-256 of everything `reader` yields, streamed through one buffer. A read failure ends it.
template <SourceReader R>
std::expected<platform::crypto::Sha256Digest, platform::IoError> sha256_async_reader(R reader) {
    platform::crypto::Sha256 hasher;
    std::array<char, kSourceBufferSize> buffer;
    for (;;) {
        auto count = reader.read(buffer);
        if (!count) return std::unexpected(count.error());
        if (*count == 0) return hasher.finish();
        hasher.update(std::string_view(buffer.data(), *count));
    }
}

// How many source reads of one project are under way at once: enough to hide a server's answer
// time, few enough that the bodies waiting for their turn stay small.
inline constexpr std::size_t kSourceReadsTogether = 8;

// Starts reading a source that is read soon, where the kind can (a remote tree's requests then
// run together); other kinds read it when it is opened.
template <class P>
void ask_source_ahead(const P& project, std::string_view path) {
    if constexpr (requires { project.ask_source_ahead(path); }) project.ask_source_ahead(path);
}

template <class P>
using ChecksumEntry = std::pair<std::string, InterchangeProjectChecksumRaw>;

// One entry in canonical form. A recorded SHA256 entry is trusted (its value lowered, the file
// not opened); any other is computed from the file that `path` names.
template <class P>
std::expected<ChecksumEntry<P>, CanonicalizationError<ErrorOf<P>>>
source_file_checksum(const P& project, std::string path, InterchangeProjectChecksumRaw record) {
    using Error = CanonicalizationError<ErrorOf<P>>;
    if (record.algorithm == kCanonicalAlgorithm) {
        record.value = platform::unicode::to_lower(record.value);
        return ChecksumEntry<P>(std::move(path), std::move(record));
    }
    auto reader = project.read_source(path);
    if (!reader) return std::unexpected(Error(typename Error::ProjectRead{std::move(reader.error())}));
    auto digest = sha256_async_reader(std::move(*reader));
    if (!digest) return std::unexpected(Error(typename Error::FileRead{std::move(path), digest.error()}));
    record.algorithm = std::string(kCanonicalAlgorithm);
    record.value = platform::crypto::hex_encode(*digest);
    return ChecksumEntry<P>(std::move(path), std::move(record));
}

// The metadata with its checksum map in canonical form; absent without `.meta.json`. Every entry
// is processed; the failure of the first failing entry in map order is the one reported.
template <class P>
std::expected<std::optional<InterchangeProjectMetadataRaw>, CanonicalizationError<ErrorOf<P>>>
canonical_metadata_async(const P& project) {
    using Error = CanonicalizationError<ErrorOf<P>>;
    auto meta = project.read_meta();
    if (!meta) return std::unexpected(Error(typename Error::ProjectRead{std::move(meta.error())}));
    if (!*meta || !(*meta)->checksum) return std::move(*meta);
    auto& checksums = *(*meta)->checksum;
    // The files that are read, in map order; each is hashed in turn while the next few arrive.
    std::vector<const std::string*> to_read;
    for (const auto& [path, record] : checksums)
        if (record.algorithm != kCanonicalAlgorithm) to_read.push_back(&path);
    std::size_t asked = 0;
    std::size_t reading = 0;
    std::optional<Error> first_failure;
    for (auto& [path, record] : checksums) {
        if (record.algorithm != kCanonicalAlgorithm) {
            for (; asked < to_read.size() && asked < reading + kSourceReadsTogether; ++asked)
                ask_source_ahead(project, *to_read[asked]);
            ++reading;
        }
        auto entry = source_file_checksum(project, path, record);
        if (!entry) {
            if (!first_failure) first_failure.emplace(std::move(entry.error()));
            continue;
        }
        record = std::move(entry->second);
    }
    if (first_failure) return std::unexpected(std::move(*first_failure));
    return std::move(*meta);
}

// The canonical checksum: absent when either record is missing, which is known only after the
// metadata's sources have been processed (their failure wins over absence).
template <class P>
std::expected<std::optional<std::string>, CanonicalizationError<ErrorOf<P>>>
canonical_checksum_async(const P& project) {
    using Error = CanonicalizationError<ErrorOf<P>>;
    auto info = project.read_info();
    if (!info) return std::unexpected(Error(typename Error::ProjectRead{std::move(info.error())}));
    auto meta = canonical_metadata_async(project);
    if (!meta) return std::unexpected(std::move(meta.error()));
    if (!*info || !*meta) return std::nullopt;
    return model::project_digest_hex(**info, **meta);
}

} // namespace bundra::project
