#pragma once

#include "platform/zip/zip_error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::zip {

struct ZipEntry {
    std::string name; // decoded: UTF-8 when flagged so, code page 437 otherwise
    bool is_dir = false;
    bool encrypted = false;
    std::uint16_t method = 0; // 0 stored, 8 deflated
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::optional<std::uint32_t> unix_mode; // when the archive was made on Unix
    std::uint32_t dos_datetime = 0;
};

// A zip archive opened for reading; entries are listed in central-directory order.
class ZipReader {
public:
    static std::expected<ZipReader, ZipError> open(const std::string& path);
    // The same over a descriptor open for reading, which the reader takes over (closed on failure).
    static std::expected<ZipReader, ZipError> open_descriptor(int fd);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    // Another reader of the same open archive for another thread: the central directory read
    // once is shared, the descriptor duplicated, and each reader keeps its own position and
    // buffers. Either may be used while the other is, and outlive it.
    std::expected<ZipReader, ZipError> reader_for_another_thread() const;

    std::size_t size() const;
    // The entry's header as recorded, whatever it holds (an encrypted entry, any method), for
    // checks that name such entries themselves.
    std::expected<ZipEntry, ZipError> entry_info(std::size_t index) const;
    // The entry's header; encrypted entries and unknown compression methods are refused here.
    std::expected<ZipEntry, ZipError> entry(std::size_t index) const;
    // The entry named exactly `name`, if any.
    std::optional<std::size_t> find(std::string_view name) const;
    // Streams the entry's contents; a sink returning false stops early (not an error). An entry
    // that declares or yields more than `max_bytes` fails with `TooLarge`, the declared size
    // checked before anything is read.
    std::expected<void, ZipError> read(std::size_t index, const std::function<bool(std::string_view)>& sink,
                                       std::uint64_t max_bytes = unbounded);
    std::expected<std::string, ZipError> read_to_string(std::size_t index, std::uint64_t max_bytes = unbounded);

    static constexpr std::uint64_t unbounded = UINT64_MAX;
    // Where the entry's (possibly compressed or encrypted) data begins in the file.
    std::expected<std::uint64_t, ZipError> data_offset(std::size_t index);

private:
    struct State;
    explicit ZipReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform::zip
