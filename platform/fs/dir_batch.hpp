#pragma once

#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <expected>
#include <span>
#include <string_view>

namespace platform::fs {

// The next batch of the open directory `fd`'s entries, read with `getdents64` into `buffer`:
// the bytes it holds (0 at the end of the directory), or the error number; `EINTR` is retried.
// A removed directory still open answers `ENOENT`.
std::expected<std::size_t, int> read_dir_batch(int fd, std::span<char> buffer);

// Hands each entry of a batch above but `.` and `..` to `visit(name, type)`, `type` as `d_type`
// gives it (`DT_UNKNOWN` where the file system does not say).
template <class Visit>
void visit_dir_batch(std::span<const char> batch, Visit&& visit) {
    for (std::size_t at = 0; at < batch.size();) {
        const auto* entry = reinterpret_cast<const dirent64*>(batch.data() + at);
        at += entry->d_reclen;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(std::string_view(entry->d_name), entry->d_type);
    }
}

} // namespace platform::fs
