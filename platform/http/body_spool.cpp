/*
 * Stores a response body in an anonymous file and reads it back by position in blocks of at most
 * 64 KiB. Both the replay to a consumer and the pull stream go through the same positioned read,
 * and each keeps its own offset. The stream reports the transfer's failure only after the stored
 * bytes.
 */
#include "platform/http/body_spool.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/fs/unnamed_file.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform::http {

std::optional<BodySpool> BodySpool::create(const std::string& dir) {
    auto file = fs::open_anonymous_file(dir.empty() ? fs::system_temp_dir() : dir);
    if (!file) return std::nullopt;
    return BodySpool(std::move(*file));
}

bool BodySpool::append(std::string_view chunk) {
    if (!file_.write_all(chunk)) return false;
    // The size grows only after a successful write, and it bounds every read.
    size_ += chunk.size();
    return true;
}

// Blocks of this size keep a replay's memory small whatever the body's size.
constexpr std::size_t kSpoolBlock = 64 * 1024;

std::optional<std::string> BodySpool::read_at(std::uint64_t at, std::size_t most) const {
    // With 100000 bytes stored, a 65536-byte read at 65536 yields 34464; at or past the end it
    // yields an empty string, not a failure.
    std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(most, at < size_ ? size_ - at : 0)), '\0');
    for (std::size_t got = 0; got < block.size();) {
        const ssize_t n = ::pread(file_.fd(), block.data() + got, block.size() - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        // End of file before the block is full means stored bytes are gone, so it counts as a
        // failure.
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return block;
}

bool BodySpool::replay(const std::function<bool(std::string_view)>& consumer) const {
    for (std::uint64_t at = 0; at < size_;) {
        const auto block = read_at(at, kSpoolBlock);
        if (!block) return false;
        at += block->size();
        // A consumer that stops early is no read failure, so the result stays true.
        if (!consumer(*block)) return true;
    }
    return true;
}

std::expected<std::optional<std::string>, HttpError> SpooledBodyStream::next_chunk() {
    if (spool_ && at_ < spool_->size()) {
        auto block = spool_->read_at(at_, kSpoolBlock);
        if (!block) {
            // Dropping both the spool and the transfer's failure makes the next call report a
            // plain end.
            spool_.reset();
            failure_.reset();
            return std::unexpected(unreadable_spool(url_));
        }
        at_ += block->size();
        return block;
    }
    spool_.reset(); // the temporary file goes as soon as it was read
    if (failure_) return std::unexpected(*std::exchange(failure_, std::nullopt));
    return std::nullopt;
}

HttpError unreadable_spool(std::string url) {
    return HttpError(HttpError::Kind::Body, std::move(url), "the body received ahead could not be read back");
}

} // namespace platform::http
