/*
 * Takes a source file of a local project as checked UTF-8 text, whole or in blocks. Both functions
 * first let the project resolve and open the path, so a refusal there comes back as a
 * `ProjectError`, while a failed read or bad bytes become an `FsIoError` with the path as the
 * caller gave it. The whole read returns text only once all of it is checked; the scan may have
 * handed out blocks before it fails.
 */
#include "core/operations/sources/project_source_text.hpp"

#include "platform/text/utf8.hpp"
#include "platform/text/utf8_stream_check.hpp"

#include <vector>

namespace bundra::operations {
namespace {

using platform::fs::FsIoError;

// Large enough that a read costs little per byte, small enough to stay out of the way.
constexpr std::size_t kScanBlockSize = 256 * 1024;

SourceTextError read_failure(std::string_view path, platform::IoError error) {
    return SourceTextError(FsIoError(FsIoError::Kind::ReadFile, std::string(path), std::move(error)));
}

SourceTextError not_utf8(std::string_view path) {
    return read_failure(path, platform::IoError::with_message(platform::ErrorKind::InvalidData,
                                                              "stream did not contain valid UTF-8"));
}

} // namespace

std::expected<std::string, SourceTextError> read_project_source_text(const project::LocalSrcProject& project,
                                                                     std::string_view path) {
    auto file = project::local_src_path_of(project, path);
    if (!file) return std::unexpected(SourceTextError(std::move(file.error())));
    auto text = file->read_to_end();
    if (!text) return std::unexpected(read_failure(path, text.error()));
    if (!platform::text::is_valid_utf8(*text)) return std::unexpected(not_utf8(path));
    return std::move(*text);
}

std::expected<void, SourceTextError> scan_project_source_text(const project::LocalSrcProject& project,
                                                              std::string_view path,
                                                              const std::function<void(std::string_view)>& each_block) {
    auto file = project::local_src_path_of(project, path);
    if (!file) return std::unexpected(SourceTextError(std::move(file.error())));
    std::vector<char> block(kScanBlockSize);
    // One check runs over all the blocks, because a block can end inside a character: a two-byte
    // one starting at offset 262143 has its second byte at the start of the next block.
    platform::text::Utf8StreamCheck utf8;
    for (;;) {
        auto count = file->read(block);
        if (!count) return std::unexpected(read_failure(path, count.error()));
        if (*count == 0) break;
        const std::string_view bytes(block.data(), *count);
        if (!utf8.feed(bytes)) return std::unexpected(not_utf8(path));
        // The view points into `block`, which the next read overwrites, so the callback must copy
        // what it keeps.
        each_block(bytes);
    }
    // A file that ends in the middle of a character is caught here, after its last block was
    // handed out.
    if (!utf8.finish()) return std::unexpected(not_utf8(path));
    return {};
}

} // namespace bundra::operations
