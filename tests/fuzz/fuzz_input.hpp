#pragma once

// Helpers shared by the fuzz targets: the input as text, and as a file for readers that take a
// path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace quarve_fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One in-memory file per process, rewritten for every input; `path()` names it for readers that
// open files by name.
class InputFile {
public:
    InputFile() : fd_(::memfd_create("fuzz-input", 0)) {}
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& write(std::string_view bytes) {
        (void)::ftruncate(fd_, 0);
        (void)::pwrite(fd_, bytes.data(), bytes.size(), 0);
        return path_;
    }

private:
    int fd_;
    std::string path_ = "/proc/self/fd/" + std::to_string(fd_);
};

// The input cut at NUL bytes, for argument vectors.
inline std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\0', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        words.emplace_back(text.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return words;
}

} // namespace quarve_fuzz
