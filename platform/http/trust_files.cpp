#include "platform/http/trust_files.hpp"

#include "platform/fs/file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform::http::detail {
namespace {

// Far past any bundle of certificates: a file larger than this is not one.
constexpr std::uint64_t kLargestTrustFile = 16 * 1024 * 1024;

// Opening never waits (a pipe without a writer, a terminal, a device): whatever it leads to, it is
// looked at through the descriptor before anything is read.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

fs::File open_at(int dir, const char* name, int extra_flags) {
    int fd;
    do {
        fd = ::openat(dir, name, kOpenFlags | extra_flags);
    } while (fd < 0 && errno == EINTR);
    return fs::File(fd);
}

std::string_view kind_of(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a named pipe";
    case S_IFSOCK: return "a socket";
    default: return "a device";
    }
}

// Whether the opened `file` is of `type`; one of another type is told to `skipped`. A name that
// could not be opened is silently nothing.
bool has_type(const fs::File& file, mode_t type, std::string_view path, const TrustFileSkipped& skipped) {
    struct stat st {};
    if (!file.is_open() || ::fstat(file.fd(), &st) != 0) return false;
    if ((st.st_mode & S_IFMT) == type) return true;
    skipped(path, fmt::format("it is {}, not {}", kind_of(st.st_mode), kind_of(type)));
    return false;
}

std::optional<std::string> read_regular(int dir, const char* name, std::string_view path,
                                        const TrustFileSkipped& skipped) {
    fs::File file = open_at(dir, name, 0);
    if (!has_type(file, S_IFREG, path, skipped)) return std::nullopt;
    auto text = file.read_to_end(kLargestTrustFile);
    if (text) return std::move(*text);
    if (text.error().kind() == platform::ErrorKind::InvalidData)
        skipped(path, fmt::format("it is larger than {} MiB", kLargestTrustFile / (1024 * 1024)));
    return std::nullopt;
}

bool all_of_class(std::string_view text, bool (*in_class)(char)) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!in_class(c)) return false;
    return true;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::string> read_trust_file(std::string_view path, const TrustFileSkipped& skipped) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    return read_regular(AT_FDCWD, std::string(path).c_str(), path, skipped);
}

bool is_hashed_trust_name(std::string_view name) {
    const auto dot = name.find('.');
    if (dot != 8 || !all_of_class(name.substr(0, dot), is_hex_digit)) return false;
    std::string_view suffix = name.substr(dot + 1);
    if (suffix.starts_with('r')) suffix.remove_prefix(1);
    return all_of_class(suffix, is_decimal_digit);
}

void read_hashed_trust_directory(std::string_view path, const std::function<void(std::string_view)>& take,
                                 const TrustFileSkipped& skipped) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return;
    const std::string name(path);
    fs::File dir = open_at(AT_FDCWD, name.c_str(), O_DIRECTORY);
    if (!dir.is_open()) {
        // Something other than a directory is looked at, never opened, to be named.
        struct stat st {};
        if (errno == ENOTDIR && ::stat(name.c_str(), &st) == 0)
            skipped(path, fmt::format("it is {}, not a directory", kind_of(st.st_mode)));
        return;
    }
    if (!has_type(dir, S_IFDIR, path, skipped)) return;
    // The listing reads through a descriptor of its own; `dir` stays for opening the entries.
    fs::File listed = open_at(dir.fd(), ".", O_DIRECTORY);
    DIR* stream = listed.is_open() ? ::fdopendir(listed.fd()) : nullptr;
    if (stream == nullptr) return;
    listed.release();
    while (const dirent* entry = ::readdir(stream)) {
        if (!is_hashed_trust_name(entry->d_name)) continue;
        const std::string entry_path = fmt::format("{}/{}", path, entry->d_name);
        if (auto text = read_regular(dir.fd(), entry->d_name, entry_path, skipped)) take(*text);
    }
    ::closedir(stream);
}

} // namespace platform::http::detail
