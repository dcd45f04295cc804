#include "core/env/installed_entry_check.hpp"

#include "core/env/env_entry_dir_check.hpp"
#include "core/env/env_lib_placement.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/env/listed_entry_types.hpp"
#include "core/env/log_targets.hpp"
#include "core/model/project_file_limit.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

// Enough to see where a record's JSON begins: the writer puts the `{` first.
constexpr std::size_t kHeadBytes = 64;
constexpr const char* kRecords[] = {".project.json", ".meta.json"};

// What the check found wrong, kept small: every entry of every sync passes here, and the text is
// made only for one that fails.
struct Finding {
    enum class Flaw : std::uint8_t { None, Missing, Link, NotDir, NotFile, Empty, TooLarge, NotJson, NoOpen, NoRead };
    Flaw flaw = Flaw::None;
    int error = 0;                 // for NoOpen and NoRead
    const char* record = nullptr;  // the record found wrong; none for the directory itself
};
using Flaw = Finding::Flaw;

// Closes the descriptor it holds when it goes away.
struct HeldFd {
    int fd = -1;
    HeldFd() = default;
    explicit HeldFd(int fd) : fd(fd) {}
    HeldFd(const HeldFd&) = delete;
    HeldFd& operator=(const HeldFd&) = delete;
    HeldFd& operator=(HeldFd&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~HeldFd() {
        if (fd >= 0) ::close(fd);
    }
};

// `name` (one component) opened beneath `dir`, a link in it never followed: -1 with errno set
// otherwise.
int open_name(int dir, const char* name, int flags) {
    int fd = -1;
    do
        fd = ::openat(dir, name, flags | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool is_symlink_at(int dir, const char* name) {
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

Finding unopened(int dir, const char* name, int error, const char* record) {
    if (error == ENOENT) return {Flaw::Missing, 0, record};
    // A link met with O_NOFOLLOW fails with ELOOP, or with ENOTDIR where a directory was asked for.
    if ((error == ELOOP || error == ENOTDIR) && is_symlink_at(dir, name)) return {Flaw::Link, 0, record};
    if (error == ENOTDIR) return {Flaw::NotDir, 0, record};
    return {Flaw::NoOpen, error, record};
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

Finding opened_record_finding(int fd, const char* record) {
    struct stat st; // filled by the call
    if (::fstat(fd, &st) != 0) return {Flaw::NoRead, errno, record};
    if (!S_ISREG(st.st_mode)) return {Flaw::NotFile, 0, record};
    if (st.st_size == 0) return {Flaw::Empty, 0, record};
    if (static_cast<std::uint64_t>(st.st_size) > model::project_file_limit()) return {Flaw::TooLarge, 0, record};
    char head[kHeadBytes];
    ssize_t got = -1;
    do
        got = ::read(fd, head, sizeof head);
    while (got < 0 && errno == EINTR);
    if (got < 0) return {Flaw::NoRead, errno, record};
    if (got == 0) return {Flaw::Empty, 0, record};
    std::size_t first = 0;
    while (first < static_cast<std::size_t>(got) && is_json_space(head[first]))
        ++first;
    if (first == static_cast<std::size_t>(got) || head[first] != '{') return {Flaw::NotJson, 0, record};
    return {};
}

// Non-blocking, so that a pipe planted under the record's name cannot hold the sync.
Finding record_finding(int dir, const char* record) {
    const HeldFd file(open_name(dir, record, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0) return unopened(dir, record, errno, record);
    return opened_record_finding(file.fd, record);
}

// The copy in the directory `name` (one component) beneath `dir`.
Finding named_copy_finding(int dir, const char* name) {
    const HeldFd entry(open_name(dir, name, O_RDONLY | O_DIRECTORY));
    if (entry.fd < 0) return unopened(dir, name, errno, nullptr);
    for (const char* record : kRecords)
        if (const Finding found = record_finding(entry.fd, record); found.flaw != Flaw::None) return found;
    return {};
}

std::string os_error_text(int error) { return platform::IoError::from_errno(error).to_string(); }

std::string flaw_text(const Finding& found) {
    switch (found.flaw) {
    case Flaw::Missing: return "is missing";
    case Flaw::Link: return "is a symbolic link";
    case Flaw::NotDir: return "is not a directory";
    case Flaw::NotFile: return "is not a regular file";
    case Flaw::Empty: return "is empty";
    case Flaw::TooLarge: return fmt::format("is larger than the limit of {} bytes", model::project_file_limit());
    case Flaw::NotJson: return "does not hold a JSON object";
    case Flaw::NoOpen: return "does not open: " + os_error_text(found.error);
    case Flaw::NoRead: return "does not read: " + os_error_text(found.error);
    case Flaw::None: break;
    }
    return {};
}

std::optional<std::string> damage_text(const Finding& found) {
    if (found.flaw == Flaw::None) return std::nullopt;
    if (!found.record) return "its directory " + flaw_text(found);
    return fmt::format("`{}` {}", found.record, flaw_text(found));
}

// Neither the content nor the status of what `st` describes changed at or after `mark`.
bool unchanged_since(const struct stat& st, std::int64_t mark) {
    return time_predates(st.st_mtim, mark) && time_predates(st.st_ctim, mark);
}

bool plausible_record(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size > 0 &&
           static_cast<std::uint64_t>(st.st_size) <= model::project_file_limit();
}

// Whether the copy `name` in `lib` is, by the status of its directory and records alone, as the
// whole check marked at `mark` found it: nothing opened, and a status query of each record.
// The directory is asked of too, unless `listed` gives the type of every name in `lib` as one
// listing found it while `lib` had not changed since the mark: no entry of it has
// been put in, taken out or renamed since, so each is the directory the install placed if the
// listing says it is one. Whatever fails here is looked at closely. (A link planted once these
// queries passed is no different from one planted once the sync is over: the check is of damage,
// not a guard.)
bool unchanged_copy(int lib, const char* name, std::int64_t mark, const LibEntryTypes* listed,
                    std::string& path) {
    struct stat st; // filled by each call
    const unsigned char* type = listed ? listed->find(name) : nullptr;
    if (listed && !type) return false;
    if (!type || *type == DT_UNKNOWN) {
        if (::fstatat(lib, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            !unchanged_since(st, mark))
            return false;
    } else if (*type != DT_DIR) {
        return false;
    }
    for (const char* record : kRecords) {
        path.assign(name).append("/").append(record);
        if (::fstatat(lib, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !plausible_record(st) ||
            !unchanged_since(st, mark))
            return false;
    }
    return true;
}

// The types of `lib`'s entries from one listing, when `lib` itself has not changed since
// `mark` (see `unchanged_copy`). A listing far longer than the manifest is given up.
std::optional<LibEntryTypes> lib_entry_types(int lib, std::int64_t mark, std::size_t entries) {
    struct stat st; // filled by the call
    if (::fstat(lib, &st) != 0 || !unchanged_since(st, mark)) return std::nullopt;
    return listed_entry_types(lib, 2 * entries + 256);
}

// The entry's name in `lib`, terminated, when its path is `lib/{name}` (the path every install
// makes) and the name holds no NUL.
const char* lib_entry_name(const std::string& path) {
    constexpr std::string_view prefix = "lib/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return nullptr;
    const char* name = path.c_str() + prefix.size();
    const std::size_t size = path.size() - prefix.size();
    if (std::memchr(name, '/', size) || std::strlen(name) != size) return nullptr;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return nullptr;
    return name;
}

} // namespace

std::optional<std::string> installed_copy_damage(int dir, std::string_view relative) {
    HeldFd held;
    int at = dir;
    for (std::size_t start = 0;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string name(relative.substr(start, slash - start));
        if (slash == std::string_view::npos) return damage_text(named_copy_finding(at, name.c_str()));
        HeldFd next(open_name(at, name.c_str(), O_RDONLY | O_DIRECTORY));
        if (next.fd < 0) return damage_text(unopened(at, name.c_str(), errno, nullptr));
        held = std::move(next);
        at = held.fd;
        start = slash + 1;
    }
}

std::expected<void, FsIoError> InstalledEntryCheck::hold_lib() {
    if (lib_ >= 0) return {};
    auto lib = stage_.held_lib();
    if (!lib) return std::unexpected(std::move(lib.error()));
    lib_ = (*lib)->fd();
    // The environment directory is held by `held_lib` above.
    if (const auto& env_dir = stage_.env().held)
        if (const auto mark = read_entry_check_mark(env_dir->fd())) marked_at_ = mark_in_force(*mark, started_);
    if (marked_at_) lib_types_ = lib_entry_types(lib_, *marked_at_, stage_.entries().size());
    return {};
}

std::expected<std::optional<std::string>, FsIoError> InstalledEntryCheck::damage(const EnvProject& entry) {
    const char* name = lib_entry_name(entry.path);
    if (!name) return damage_outside_lib(entry);
    if (auto held = hold_lib(); !held) return std::unexpected(std::move(held.error()));
    if (marked_at_ && unchanged_copy(lib_, name, *marked_at_, lib_types_ ? &*lib_types_ : nullptr, path_)) {
        sound_[name] = true;
        return std::nullopt;
    }
    read_whole_ = true;
    const Finding found = named_copy_finding(lib_, name);
    if (found.flaw != Flaw::None) return damage_text(found);
    sound_[name] = true;
    return std::nullopt;
}

void InstalledEntryCheck::mark_whole_check() {
    // `lib` has changed since it was listed: each directory is asked of afresh.
    lib_types_.reset();
    for (const EnvProject& entry : stage_.entries()) {
        if (entry.editable || entry.workspace) continue;
        const char* name = lib_entry_name(entry.path);
        if (!name || sound_.contains(name)) continue;
        auto found = damage(entry);
        if (!found || *found) return;
    }
    const auto& env_dir = stage_.env().held;
    if (!read_whole_ || !env_dir) return;
    if (auto written = write_entry_check_mark(*env_dir, stage_.env().root, started_); !written)
        platform::log::debug(log_targets::local_directory, "the mark of the entries' check is not written: {}",
                             written.error().message());
}

// Any other path (a manifest written by hand) is judged as a replacement would judge it first.
std::expected<std::optional<std::string>, FsIoError> InstalledEntryCheck::damage_outside_lib(const EnvProject& entry) {
    const LocalDirectoryEnvironment& env = stage_.env();
    if (const auto refusal = env_entry_dir_refusal(env.root, entry.path)) return std::string(*refusal);
    if (entry.path.contains('\0')) return "the entry's path holds a NUL character";
    if (!root_) {
        auto held = held_env_dir(env);
        if (!held) return std::unexpected(std::move(held.error()));
        root_ = std::move(*held);
    }
    std::string relative;
    for (const platform::fs::Component& component : platform::fs::components(entry.path))
        relative += relative.empty() ? std::string(component.text) : "/" + std::string(component.text);
    return installed_copy_damage(root_->fd(), relative);
}

} // namespace bundra::env
