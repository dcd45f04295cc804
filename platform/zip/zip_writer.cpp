/*
 * Builds a zip archive on top of minizip, with one State holding the open handle, whether an entry
 * is still open, and the compressor with its buffer. Stored and streamed entries go through
 * start_entry() and write(), and stay open until the next entry or finish() closes them. A
 * deflated add_entry() instead compresses in memory first, then passes the ready bytes through and
 * closes the entry itself. finish() comes last, since it gives up the handle.
 */
#include "platform/zip/zip_writer.hpp"

#include "platform/error/io_error.hpp"
#include "platform/zip/entry_name.hpp"

#include <libdeflate.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <vector>

namespace platform::zip {
namespace {

// The high byte, 3, marks a Unix host, so readers look for a file mode in the external attributes;
// the low byte, 20, is zip version 2.0. Together 768 + 20 = 788.
constexpr unsigned long made_on_unix = 3u << 8 | 20u;

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

ZipError io_error(const char* what) { return ZipError(ZipError::Kind::Io, what); }

} // namespace

struct ZipWriter::State {
    zipFile file = nullptr;
    bool entry_open = false;
    libdeflate_compressor* compressor = nullptr; // made at the first whole entry
    std::vector<char> compressed;                 // reused from entry to entry
    ~State() {
        // Still set when finish() was not called or stopped early. The result is dropped here, so
        // a failed close goes unreported.
        if (file != nullptr) zipClose(file, nullptr);
        if (compressor != nullptr) libdeflate_free_compressor(compressor);
    }

    // Closes the open entry, if any, and opens one; `raw` entries get their bytes compressed.
    std::expected<void, ZipError> open_entry(std::string_view name, const EntryOptions& options, bool raw) {
        if (entry_open && zipCloseFileInZip(file) != ZIP_OK)
            return std::unexpected(io_error("failed to close the previous entry"));
        entry_open = false;
        zip_fileinfo info{};
        info.dosDate = options.dos_datetime;
        // The mode sits in the upper 16 bits: 0100644 is 0x81A4, recorded as 0x81A40000.
        info.external_fa = static_cast<uLong>(options.unix_mode) << 16;
        const std::string entry_name(name);
        const int method = options.method == Method::Deflated ? Z_DEFLATED : 0;
        const int level = options.method == Method::Deflated ? Z_DEFAULT_COMPRESSION : 0;
        // Negative window bits give deflate data without a zlib header, as zip requires. ASCII
        // names read the same in code page 437 and UTF-8, so they go without the flag.
        const int rc = zipOpenNewFileInZip4_64(file, entry_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                               level, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                               made_on_unix, is_ascii(name) ? 0 : utf8_name_flag, 0);
        if (rc != ZIP_OK) return std::unexpected(io_error("failed to start the entry"));
        entry_open = true;
        return {};
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

std::expected<ZipWriter, ZipError> ZipWriter::create(const std::string& path) {
    auto state = std::make_unique<State>();
    // Cleared so that a stale value is not reported; a failure that sets none becomes EIO.
    errno = 0;
    state->file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (state->file == nullptr)
        return std::unexpected(ZipError(ZipError::Kind::Io, IoError::from_errno(errno != 0 ? errno : EIO).to_string()));
    return ZipWriter(std::move(state));
}

std::expected<void, ZipError> ZipWriter::start_entry(std::string_view name, const EntryOptions& options) {
    return state_->open_entry(name, options, false);
}

std::expected<void, ZipError> ZipWriter::add_entry(std::string_view name, const EntryOptions& options,
                                                   std::string_view bytes) {
    if (options.method == Method::Stored) {
        if (auto started = start_entry(name, options); !started) return started;
        return write(bytes);
    }
    State& s = *state_;
    // zlib's default level; libdeflate gives the same format at least as small, in less time.
    constexpr int level = 6;
    if (s.compressor == nullptr && (s.compressor = libdeflate_alloc_compressor(level)) == nullptr)
        return std::unexpected(io_error("failed to set up compression"));
    s.compressed.resize(libdeflate_deflate_compress_bound(s.compressor, bytes.size()));
    const std::size_t size =
        libdeflate_deflate_compress(s.compressor, bytes.data(), bytes.size(), s.compressed.data(), s.compressed.size());
    if (size == 0) return std::unexpected(io_error("failed to compress the entry"));
    // Opened after compressing, so that a failed compression leaves no half-made entry behind.
    if (auto started = s.open_entry(name, options, true); !started) return started;
    if (auto written = write(std::string_view(s.compressed.data(), size)); !written) return written;
    const auto crc = libdeflate_crc32(0, bytes.data(), bytes.size());
    // Cleared before the close, so that even if it fails, a later open_entry() or finish() does
    // not close the entry again.
    s.entry_open = false;
    if (zipCloseFileInZipRaw64(s.file, bytes.size(), crc) != ZIP_OK)
        return std::unexpected(io_error("failed to close the entry"));
    return {};
}

std::expected<void, ZipError> ZipWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // minizip takes an unsigned length, so larger input goes in pieces of at most 1 GiB: 2.5
        // GiB takes three calls.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (zipWriteInFileInZip(state_->file, bytes.data(), chunk) != ZIP_OK)
            return std::unexpected(io_error("failed to write the entry"));
        bytes.remove_prefix(chunk);
    }
    return {};
}

std::expected<void, ZipError> ZipWriter::finish() {
    if (state_->entry_open && zipCloseFileInZip(state_->file) != ZIP_OK)
        return std::unexpected(io_error("failed to close the entry"));
    state_->entry_open = false;
    const int rc = zipClose(state_->file, nullptr);
    // zipClose frees the handle even when it fails; without this the destructor would close it
    // again.
    state_->file = nullptr;
    if (rc != ZIP_OK) return std::unexpected(io_error("failed to write the central directory"));
    return {};
}

} // namespace platform::zip
