#include "platform/zip/zip_reader.hpp"

#include "platform/error/io_error.hpp"
#include "platform/text/control_escape.hpp"
#include "platform/text/text_table.hpp"
#include "platform/text/utf8.hpp"
#include "platform/zip/entry_name.hpp"
#include "platform/zip/windowed_file.hpp"

#include <libdeflate.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <fcntl.h>
#include <new>
#include <utility>
#include <unistd.h>

namespace platform::zip {

namespace {

constexpr unsigned long encrypted_flag = 0x1;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kCentralRecordBytes = 46;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::uint32_t kDataDescriptorFlag = 0x8;
constexpr std::uint32_t kZip64Marker = 0xffffffffu;
// Records made room for before they are read (see `Directory::reserve_for_records`).
constexpr std::uint64_t kMostRecordsAhead = 4096;


ZipError invalid(std::string detail) { return ZipError(ZipError::Kind::InvalidArchive, std::move(detail)); }

std::string decode_name(const std::string& raw, unsigned long flag) {
    if (flag & utf8_name_flag) return text::is_valid_utf8(raw) ? raw : text::to_utf8_lossy(raw);
    return decode_cp437(raw);
}

std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

// The data offset read from the headers themselves, for entries whose method minizip will not
// open even raw: the central record names the local header, whose length ends at the data.
std::expected<std::uint64_t, ZipError> data_offset_from_headers(WindowedFile& file, ZPOS64_T central) {
    unsigned char record[kCentralRecordBytes];
    unsigned char local[kLocalHeaderBytes];
    bool read = file.read_at(central, record, sizeof record) && little_endian(record, 4) == kCentralSignature;
    const std::uint32_t local_offset = read ? little_endian(record + 42, 4) : 0;
    read = read && local_offset != kZip64Marker && file.read_at(local_offset, local, sizeof local) &&
           little_endian(local, 4) == kLocalSignature;
    if (!read) return std::unexpected(invalid("Could not read the local file header"));
    return std::uint64_t{local_offset} + sizeof local + little_endian(local + 26, 2) + little_endian(local + 28, 2);
}

// A member up to this size reaches its sink in one piece (one write of the file it fills);
// larger ones stream through a buffer of this size.
constexpr std::size_t kWholeMemberBytes = 1024 * 1024;

} // namespace

struct ZipReader::State {
    // Nested rather than file-local: a member whose type lies in an anonymous namespace draws
    // -Wsubobject-linkage once a unity batch includes this file.
    // What is kept of each central record: the fields the reader uses, in their own widths (a
    // record is read for every member of every archive opened, and minizip's form is twice this).
    struct RawEntry {
        ZPOS64_T offset;
        std::uint64_t compressed_size;
        std::uint64_t uncompressed_size;
        std::uint32_t crc;
        std::uint32_t dos_date;
        std::uint32_t external_attributes;
        std::uint16_t flag;
        std::uint16_t method;
        std::uint16_t version;
        std::uint16_t name_length; // as recorded, before decoding
        std::string name;

        RawEntry(ZPOS64_T at, const unz_file_info64& info, std::string decoded)
            : offset(at), compressed_size(info.compressed_size), uncompressed_size(info.uncompressed_size),
              crc(static_cast<std::uint32_t>(info.crc)), dos_date(static_cast<std::uint32_t>(info.dosDate)),
              external_attributes(static_cast<std::uint32_t>(info.external_fa)),
              flag(static_cast<std::uint16_t>(info.flag)), method(static_cast<std::uint16_t>(info.compression_method)),
              version(static_cast<std::uint16_t>(info.version)),
              name_length(static_cast<std::uint16_t>(info.size_filename)), name(std::move(decoded)) {}
    };

    // Bytes reused from one member to the next, never cleared first: every byte handed on has
    // been written by the read or the inflate that fills it.
    struct Scratch {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        char* hold(std::size_t size) {
            if (size > capacity) {
                bytes = std::make_unique_for_overwrite<char[]>(size);
                capacity = size;
            }
            return bytes.get();
        }
    };

    // The buffers of whole-member reads, kept by each thread across readers: an install reads one
    // archive after another on each thread, and buffers of a member's size made and freed with
    // each reader are mapped and unmapped each time, a cost every thread of the process pays. At
    // most two of `kWholeMemberBytes` stay per thread.
    struct ThreadScratch {
        Scratch inflated;
        Scratch compressed;
        bool lent = false;
    };
    static thread_local ThreadScratch thread_scratch;

    // Lends the thread's buffers to a reader for one read; a read within another on the same
    // thread (a sink that reads another member) keeps the reader's own.
    class ScratchLease {
    public:
        explicit ScratchLease(State& state) : state_(state) {
            if (thread_scratch.lent) return;
            thread_scratch.lent = lent_ = true;
            swap_buffers();
        }
        ~ScratchLease() {
            if (!lent_) return;
            swap_buffers();
            thread_scratch.lent = false;
        }
        ScratchLease(const ScratchLease&) = delete;
        ScratchLease& operator=(const ScratchLease&) = delete;

    private:
        void swap_buffers() {
            std::swap(state_.inflated, thread_scratch.inflated);
            std::swap(state_.compressed, thread_scratch.compressed);
        }

        State& state_;
        bool lent_ = false;
    };

    // The central directory as read when the archive was opened, shared with the readers made
    // for other threads; never changed after.
    struct Directory {
        std::vector<RawEntry> entries;
        text::TextTable<std::size_t> by_name; // names are unique

        // Room for the records the end of the directory announces, as far as the file could hold
        // them and never more than a few thousand ahead: a count that lies costs no more than
        // growing would.
        void reserve_for_records(unzFile file, std::uint64_t archive_bytes) {
            unz_global_info64 global{};
            if (unzGetGlobalInfo64(file, &global) != UNZ_OK) return;
            const std::uint64_t most = std::min<std::uint64_t>(archive_bytes / kCentralRecordBytes, kMostRecordsAhead);
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(global.number_entry, most));
            entries.reserve(count);
            by_name.reserve(count);
        }
    };

    std::unique_ptr<WindowedFile> archive;
    unzFile file = nullptr; // opened on first use by a reader made for another thread
    std::vector<char> buffer; // reused by every streamed read
    Scratch inflated;         // a whole member's bytes, reused
    Scratch compressed;       // a whole member's deflated bytes, reused
    libdeflate_decompressor* decompressor = nullptr; // made at the first whole member
    std::shared_ptr<const Directory> directory;
    const std::vector<RawEntry>& entries() const { return directory->entries; }
    ~State() {
        if (file != nullptr) unzClose(file);
        if (decompressor != nullptr) libdeflate_free_decompressor(decompressor);
    }

    // A deflated member small enough to hold whole, inflated in one pass (libdeflate, much
    // faster than zlib's stream) into `inflated`; the data must be exactly the declared size and
    // match the recorded CRC-32.
    std::expected<std::string_view, ZipError> inflate_whole(std::size_t index, const ZipEntry& entry);
    // The member's deflated bytes into `compressed`, read through minizip.
    std::expected<void, ZipError> read_compressed(std::size_t index, std::size_t size);
    // The same read straight from the file, for a member whose local header agrees with its
    // central record on everything minizip compares; false (nothing decided) for any other, which
    // minizip then reads and judges.
    bool read_compressed_directly(std::size_t index, std::size_t size);
    // minizip's reader over `archive`; nullptr when it cannot read the archive's end.
    unzFile minizip();
};

thread_local ZipReader::State::ThreadScratch ZipReader::State::thread_scratch;

unzFile ZipReader::State::minizip() {
    if (file == nullptr) {
        zlib_filefunc64_def callbacks = WindowedFile::callbacks();
        file = unzOpen2_64(archive.get(), &callbacks);
    }
    return file;
}

bool ZipReader::State::read_compressed_directly(std::size_t index, std::size_t size) {
    const RawEntry& raw = entries()[index];
    unsigned char record[kCentralRecordBytes];
    unsigned char local[kLocalHeaderBytes];
    if (!archive->read_at(raw.offset, record, sizeof record) || little_endian(record, 4) != kCentralSignature)
        return false;
    const std::uint32_t local_offset = little_endian(record + 42, 4);
    if (local_offset == kZip64Marker || !archive->read_at(local_offset, local, sizeof local) ||
        little_endian(local, 4) != kLocalSignature)
        return false;
    const std::uint32_t flags = little_endian(local + 6, 2);
    const auto agrees = [&](std::size_t at, std::uint64_t central) {
        const std::uint32_t value = little_endian(local + at, 4);
        return (flags & kDataDescriptorFlag) != 0 || value == kZip64Marker || value == central;
    };
    const bool coherent = little_endian(local + 8, 2) == raw.method &&
                          ((flags & kDataDescriptorFlag) != 0 || little_endian(local + 14, 4) == raw.crc) &&
                          agrees(18, raw.compressed_size) && agrees(22, raw.uncompressed_size) &&
                          little_endian(local + 26, 2) == raw.name_length;
    if (!coherent) return false;
    const std::uint64_t data = std::uint64_t{local_offset} + sizeof local + little_endian(local + 26, 2) +
                               little_endian(local + 28, 2);
    return archive->read_at(data, compressed.hold(size), size);
}

std::expected<void, ZipError> ZipReader::State::read_compressed(std::size_t index, std::size_t size) {
    if (read_compressed_directly(index, size)) return {};
    int method = 0;
    int level = 0;
    unzFile file = minizip();
    if (file == nullptr || unzSetOffset64(file, entries()[index].offset) != UNZ_OK ||
        unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK)
        return std::unexpected(invalid("Could not read the local file header"));
    char* out = compressed.hold(size);
    std::size_t filled = 0;
    while (filled < size) {
        const int n = unzReadCurrentFile(file, out + filled, static_cast<unsigned>(size - filled));
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    unzCloseCurrentFile(file);
    if (filled != size) return std::unexpected(invalid("Corrupt deflate stream"));
    return {};
}

std::expected<std::string_view, ZipError> ZipReader::State::inflate_whole(std::size_t index, const ZipEntry& entry) {
    const auto compressed_size = static_cast<std::size_t>(entry.compressed_size);
    if (auto read = read_compressed(index, compressed_size); !read) return std::unexpected(read.error());
    if (decompressor == nullptr && (decompressor = libdeflate_alloc_decompressor()) == nullptr)
        throw std::bad_alloc();
    const auto size = static_cast<std::size_t>(entry.size);
    char* out = inflated.hold(size);
    std::size_t actual = 0;
    const auto result =
        libdeflate_deflate_decompress(decompressor, compressed.bytes.get(), compressed_size, out, size, &actual);
    if (result == LIBDEFLATE_BAD_DATA) return std::unexpected(invalid("Corrupt deflate stream"));
    // More or fewer bytes than the header declares: not the data it describes.
    if (result != LIBDEFLATE_SUCCESS || actual != size || libdeflate_crc32(0, out, size) != entry.crc32)
        return std::unexpected(invalid("Invalid checksum"));
    return std::string_view(out, size);
}

ZipReader::ZipReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::expected<ZipReader, ZipError> ZipReader::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(ZipError(ZipError::Kind::Io, IoError::last_os_error().to_string()));
    return open_descriptor(fd);
}

std::expected<ZipReader, ZipError> ZipReader::open_descriptor(int fd) {
    auto state = std::make_unique<State>();
    state->archive = std::make_unique<WindowedFile>(fd);
    zlib_filefunc64_def callbacks = WindowedFile::callbacks();
    state->file = unzOpen2_64(state->archive.get(), &callbacks);
    if (state->file == nullptr) return std::unexpected(invalid("Could not find central directory end"));
    auto directory = std::make_shared<State::Directory>();
    directory->reserve_for_records(state->file, state->archive->size());
    // Not cleared first: each record's name is read into it before it is looked at.
    const auto name_buffer = std::make_unique_for_overwrite<char[]>(0x10000);
    for (int rc = unzGoToFirstFile(state->file); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(state->file)) {
        if (rc != UNZ_OK) return std::unexpected(invalid("Invalid central directory file header"));
        const ZPOS64_T offset = unzGetOffset64(state->file);
        unz_file_info64 info{};
        // A name's length fits in 16 bits, so one read of the record takes the whole name.
        if (unzGetCurrentFileInfo64(state->file, &info, name_buffer.get(), 0x10000, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::unexpected(invalid("Invalid central directory file header"));
        std::string name = decode_name(std::string(name_buffer.get(), info.size_filename), info.flag);
        // A control character in a name could forge lines or terminal commands wherever the name
        // is shown; tools disagree on which of two same-named entries wins, so a checked entry
        // could be swapped for another. An absolute name is listed like any other: members are
        // looked up by name and never written out under it.
        if (text::has_control_character(name))
            return std::unexpected(
                invalid("Entry name with a control character: " + text::escape_control_characters(name)));
        const auto [position, added] = directory->by_name.try_emplace(name);
        if (!added) return std::unexpected(invalid("Duplicate entry name: " + name));
        *position = directory->entries.size();
        directory->entries.emplace_back(offset, info, std::move(name));
    }
    state->directory = std::move(directory);
    return ZipReader(std::move(state));
}

std::expected<ZipReader, ZipError> ZipReader::reader_for_another_thread() const {
    const int fd = ::fcntl(state_->archive->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(ZipError(ZipError::Kind::Io, IoError::last_os_error().to_string()));
    auto state = std::make_unique<State>();
    state->archive = std::make_unique<WindowedFile>(fd, state_->archive->size());
    state->directory = state_->directory;
    return ZipReader(std::move(state));
}

std::size_t ZipReader::size() const { return state_->entries().size(); }

std::expected<ZipEntry, ZipError> ZipReader::entry_info(std::size_t index) const {
    if (index >= state_->entries().size()) return std::unexpected(ZipError(ZipError::Kind::FileNotFound));
    const State::RawEntry& raw = state_->entries()[index];
    ZipEntry entry;
    entry.name = raw.name;
    entry.encrypted = (raw.flag & encrypted_flag) != 0;
    entry.is_dir = raw.name.ends_with('/');
    entry.method = raw.method;
    entry.compressed_size = raw.compressed_size;
    entry.size = raw.uncompressed_size;
    entry.crc32 = raw.crc;
    if ((raw.version >> 8) == 3) entry.unix_mode = raw.external_attributes >> 16;
    entry.dos_datetime = raw.dos_date;
    return entry;
}

std::expected<ZipEntry, ZipError> ZipReader::entry(std::size_t index) const {
    auto entry = entry_info(index);
    if (!entry) return entry;
    if (entry->encrypted)
        return std::unexpected(ZipError(ZipError::Kind::UnsupportedArchive, "Password required to decrypt file"));
    if (entry->method != 0 && entry->method != 8)
        return std::unexpected(ZipError(ZipError::Kind::UnsupportedCompression, std::to_string(entry->method)));
    return entry;
}

std::optional<std::size_t> ZipReader::find(std::string_view name) const {
    const std::size_t* found = state_->directory->by_name.find(name);
    if (found == nullptr) return std::nullopt;
    return *found;
}

std::expected<void, ZipError> ZipReader::read(std::size_t index, const std::function<bool(std::string_view)>& sink,
                                              std::uint64_t max_bytes) {
    auto checked = entry(index);
    if (!checked) return std::unexpected(checked.error());
    const auto too_large = [&] {
        return ZipError(ZipError::Kind::TooLarge,
                        "`" + checked->name + "` unpacks to more than " + std::to_string(max_bytes) + " bytes");
    };
    if (checked->size > max_bytes) return std::unexpected(too_large());
    if (checked->method == 8 && checked->size <= kWholeMemberBytes && checked->compressed_size <= kWholeMemberBytes) {
        const State::ScratchLease lease(*state_);
        auto whole = state_->inflate_whole(index, *checked);
        if (!whole) return std::unexpected(whole.error());
        if (!whole->empty()) sink(*whole);
        return {};
    }
    unzFile file = state_->minizip();
    if (file == nullptr || unzSetOffset64(file, state_->entries()[index].offset) != UNZ_OK ||
        unzOpenCurrentFile(file) != UNZ_OK)
        return std::unexpected(invalid("Could not read the local file header"));
    // Whole when it fits, so a member's bytes reach the sink in one piece.
    std::vector<char>& buffer = state_->buffer;
    buffer.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(checked->size, 1, kWholeMemberBytes)));
    std::uint64_t total = 0;
    for (bool more = true; more;) {
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const int n = unzReadCurrentFile(file, buffer.data() + filled,
                                             static_cast<unsigned>(buffer.size() - filled));
            if (n < 0) {
                unzCloseCurrentFile(file);
                return std::unexpected(invalid(n == UNZ_CRCERROR ? "Invalid checksum" : "Corrupt deflate stream"));
            }
            if (n == 0) {
                more = false;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        total += filled;
        if (total > max_bytes) {
            unzCloseCurrentFile(file);
            return std::unexpected(too_large());
        }
        if (filled > 0 && !sink(std::string_view(buffer.data(), filled))) {
            unzCloseCurrentFile(file);
            return {};
        }
    }
    // minizip stops at the declared size, and checks the CRC-32 only when it got there: data
    // that ends sooner is not what the header describes either.
    if (unzCloseCurrentFile(file) == UNZ_CRCERROR || total != checked->size)
        return std::unexpected(invalid("Invalid checksum"));
    return {};
}

std::expected<std::string, ZipError> ZipReader::read_to_string(std::size_t index, std::uint64_t max_bytes) {
    std::string content;
    auto done = read(
        index,
        [&](std::string_view chunk) {
            content.append(chunk);
            return true;
        },
        max_bytes);
    if (!done) return std::unexpected(done.error());
    return content;
}

std::expected<std::uint64_t, ZipError> ZipReader::data_offset(std::size_t index) {
    auto described = entry_info(index);
    if (!described) return std::unexpected(described.error());
    if (described->method != 0 && described->method != 8)
        return data_offset_from_headers(*state_->archive, state_->entries()[index].offset);
    // Raw: the data is located, never decoded, so encryption does not matter.
    unzFile file = state_->minizip();
    if (file == nullptr || unzSetOffset64(file, state_->entries()[index].offset) != UNZ_OK ||
        unzOpenCurrentFile2(file, nullptr, nullptr, 1) != UNZ_OK)
        return std::unexpected(invalid("Could not read the local file header"));
    const std::uint64_t offset = unzGetCurrentFileZStreamPos64(file);
    unzCloseCurrentFile(file);
    return offset;
}

} // namespace platform::zip
