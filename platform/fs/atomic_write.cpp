#include "platform/fs/atomic_write.hpp"

#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

std::string random_suffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string out;
    for (int i = 0; i < 6; ++i)
        out += alphabet[pick(engine)];
    return out;
}

std::string temp_sibling(std::string_view target) {
    const auto dir = parent(target).value_or("");
    const auto name = file_name(target).value_or("file");
    std::string sibling = ".";
    sibling.append(name).append(".tmp").append(random_suffix());
    return join(dir, sibling);
}

} // namespace

std::expected<AtomicFileWriter, FsIoError> AtomicFileWriter::open(std::string_view target) {
    const std::string target_text(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = temp_sibling(target);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, target_text, IoError::last_os_error()));
        }
        File file(fd);
        struct stat st {};
        if (::stat(target_text.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
        return AtomicFileWriter(target_text, std::move(temp), std::move(file));
    }
    return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, target_text, IoError::from_errno(EEXIST)));
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

FsIoError AtomicFileWriter::fail(IoError error) const {
    return FsIoError(FsIoError::Kind::WriteFile, target_, std::move(error));
}

std::expected<void, FsIoError> AtomicFileWriter::write(std::string_view bytes) {
    if (auto written = file_.write_all(bytes); !written) return std::unexpected(fail(written.error()));
    return {};
}

std::expected<void, FsIoError> AtomicFileWriter::commit() {
    if (auto synced = file_.sync(); !synced) return std::unexpected(fail(synced.error()));
    File closing = std::move(file_);
    if (::close(closing.release()) != 0) return std::unexpected(fail(IoError::last_os_error()));
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return std::unexpected(fail(IoError::last_os_error()));
    temp_.clear();
    return {};
}

std::expected<void, FsIoError> fs_write_atomic(std::string_view target, std::string_view bytes) {
    auto writer = AtomicFileWriter::open(target);
    if (!writer) return std::unexpected(writer.error());
    if (auto written = writer->write(bytes); !written) return written;
    return writer->commit();
}

std::expected<void, FsIoError> fs_write_atomic_through_links(std::string_view target, std::string_view bytes,
                                                             std::span<const std::string> allowed_roots) {
    auto reached = follow_links_within(target, allowed_roots);
    if (!reached) return std::unexpected(std::move(reached.error()));
    auto written = fs_write_atomic(*reached, bytes);
    if (!written)
        return std::unexpected(FsIoError(written.error().kind(), std::string(target), written.error().error()));
    return {};
}

} // namespace platform::fs
