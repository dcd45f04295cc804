#include "platform/zip/zip_writer.hpp"

#include "platform/error/io_error.hpp"

#include <minizip/zip.h>
#include <zlib.h>

namespace platform::zip {
namespace {

constexpr unsigned long made_on_unix = 3u << 8 | 20u;
constexpr unsigned long utf8_flag = 0x800;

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
    ~State() {
        if (file != nullptr) zipClose(file, nullptr);
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

std::expected<ZipWriter, ZipError> ZipWriter::create(const std::string& path) {
    auto state = std::make_unique<State>();
    errno = 0;
    state->file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (state->file == nullptr)
        return std::unexpected(ZipError(ZipError::Kind::Io, IoError::from_errno(errno != 0 ? errno : EIO).to_string()));
    return ZipWriter(std::move(state));
}

std::expected<void, ZipError> ZipWriter::start_entry(std::string_view name, const EntryOptions& options) {
    if (state_->entry_open && zipCloseFileInZip(state_->file) != ZIP_OK)
        return std::unexpected(io_error("failed to close the previous entry"));
    state_->entry_open = false;
    zip_fileinfo info{};
    info.dosDate = options.dos_datetime;
    info.external_fa = static_cast<uLong>(options.unix_mode) << 16;
    const std::string entry_name(name);
    const int method = options.method == Method::Deflated ? Z_DEFLATED : 0;
    const int level = options.method == Method::Deflated ? Z_DEFAULT_COMPRESSION : 0;
    const int rc = zipOpenNewFileInZip4_64(state_->file, entry_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           method, level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                           made_on_unix, is_ascii(name) ? 0 : utf8_flag, 0);
    if (rc != ZIP_OK) return std::unexpected(io_error("failed to start the entry"));
    state_->entry_open = true;
    return {};
}

std::expected<void, ZipError> ZipWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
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
    state_->file = nullptr;
    if (rc != ZIP_OK) return std::unexpected(io_error("failed to write the central directory"));
    return {};
}

} // namespace platform::zip
