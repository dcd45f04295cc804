#include "core/env/installed_entry_check.hpp"

#include "core/env/env_entry_dir_check.hpp"
#include "core/env/env_lib_placement.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/env/log_targets.hpp"
#include "core/model/project_file_limit.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

// Enough to see where a record's JSON begins: the writer puts the `{` first.
constexpr std::size_t kHeadBytes = 64;
constexpr const char* kRecords[] = {".project.json", ".meta.json"};
// The longest name a directory can have (NAME_MAX).
constexpr std::size_t kNameMaxBytes = 255;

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

// `st` is filled with the record's status before anything of it is read: a change made once it
// was read bears a later time than the status kept for the mark.
Finding opened_record_finding(int fd, const char* record, struct stat& st) {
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
Finding record_finding(int dir, const char* record, struct stat& st) {
    const HeldFd file(open_name(dir, record, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0) return unopened(dir, record, errno, record);
    return opened_record_finding(file.fd, record, st);
}

// What a whole read saw of a copy's status, each part before it was read, for the next mark.
struct StatusSeen {
    std::uint64_t device = 0; // where every part must lie to be marked: `lib`'s device
    CopyStatus status{};
    bool on_device = true;

    void see(InodeStatus& into, const struct stat& st) {
        into = inode_status(st);
        on_device = on_device && static_cast<std::uint64_t>(st.st_dev) == device;
    }
};

// The copy in the directory `name` (one component) beneath `dir`; its status goes to `seen`.
Finding named_copy_finding(int dir, const char* name, StatusSeen* seen = nullptr) {
    const HeldFd entry(open_name(dir, name, O_RDONLY | O_DIRECTORY));
    if (entry.fd < 0) return unopened(dir, name, errno, nullptr);
    struct stat st; // filled by each call
    if (seen) {
        if (::fstat(entry.fd, &st) == 0)
            seen->see(seen->status.dir, st);
        else
            seen->on_device = false;
    }
    InodeStatus* const statuses[] = {seen ? &seen->status.project : nullptr, seen ? &seen->status.meta : nullptr};
    for (std::size_t at = 0; at < std::size(kRecords); ++at) {
        if (const Finding found = record_finding(entry.fd, kRecords[at], st); found.flaw != Flaw::None) return found;
        if (seen) seen->see(*statuses[at], st);
    }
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

bool plausible_record(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size > 0 &&
           static_cast<std::uint64_t>(st.st_size) <= model::project_file_limit();
}

// Whether the copy `name` in `lib` bears exactly the status `marked`, every part on `lib`'s
// `device`: a status query of each record, nothing opened, and of its directory unless `lib`'s
// names are known to lead where they did when it was marked. (A link planted once these queries
// passed is no different from one planted once the sync is over: the check is of damage, not a
// guard.) `name` is one the mark holds, so no longer than a name can be.
bool bears_status(int lib, std::string_view name, const CopyStatus& marked, std::uint64_t device,
                  bool names_unchanged) {
    // `name`, then `/` and a record's name with its end.
    char path[kNameMaxBytes + sizeof "/.project.json"];
    if (name.size() > kNameMaxBytes) return false;
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';
    struct stat st; // filled by each call
    if (!names_unchanged &&
        (::fstatat(lib, path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
         static_cast<std::uint64_t>(st.st_dev) != device || inode_status(st) != marked.dir))
        return false;
    path[name.size()] = '/';
    const InodeStatus* const statuses[] = {&marked.project, &marked.meta};
    for (std::size_t at = 0; at < std::size(kRecords); ++at) {
        std::memcpy(path + name.size() + 1, kRecords[at], std::strlen(kRecords[at]) + 1);
        if (::fstatat(lib, path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !plausible_record(st) ||
            static_cast<std::uint64_t>(st.st_dev) != device || inode_status(st) != *statuses[at])
            return false;
    }
    return true;
}

// The entry's name in `lib`, followed by the end of its path, when its path is `lib/{name}` (the
// path every install makes) and the name holds no NUL.
std::optional<std::string_view> lib_entry_name(const std::string& path) {
    constexpr std::string_view prefix = "lib/";
    if (path.size() <= prefix.size() || !path.starts_with(prefix)) return std::nullopt;
    const std::string_view name = std::string_view(path).substr(prefix.size());
    if (!is_lib_name(name)) return std::nullopt;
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
    const auto& env_dir = stage_.env().held;
    struct stat env_status; // filled by the call
    struct stat lib_status; // filled by the call
    if (!env_dir || ::fstat(env_dir->fd(), &env_status) != 0 || ::fstat(lib_, &lib_status) != 0) return {};
    // The mark dates the check by the environment directory's clock: the copies must share it.
    if (env_status.st_dev != lib_status.st_dev) return {};
    next_.emplace();
    next_->env = dir_identity(env_status);
    next_->lib = dir_identity(lib_status);
    lib_held_ = inode_status(lib_status);
    auto found = read_entry_check_mark(env_dir->fd(), stage_.entries().size());
    // A mark brought from another environment, or beside another `lib`, stands for nothing here.
    if (!found || found->mark.env != next_->env || found->mark.lib != next_->lib || found->device != next_->lib.device)
        return {};
    found_ = std::move(found);
    as_marked_.assign(found_->mark.copies.size(), false);
    const auto& names = found_->mark.lib_names;
    lib_unchanged_ = names && *names == *lib_held_ && inode_settled(*names, marked_begun());
    return {};
}

std::int64_t InstalledEntryCheck::marked_begun() const { return std::min(found_->written, found_->mark.begun); }

std::optional<InodeStatus> InstalledEntryCheck::lib_now() const {
    struct stat st; // filled by the call
    if (::fstat(lib_, &st) != 0) return std::nullopt;
    return inode_status(st);
}

bool InstalledEntryCheck::begin_mark() {
    if (writer_) return true;
    if (!next_ || mark_refused_) return false;
    auto writer = begin_entry_check_mark(*stage_.env().held, stage_.env().root, next_->begun);
    if (!writer) {
        platform::log::debug(log_targets::local_directory, "the mark of the entries' check is not begun: {}",
                             writer.error().message());
        mark_refused_ = true;
        return false;
    }
    writer_.emplace(std::move(*writer));
    lib_at_begin_ = lib_now();
    return true;
}

std::optional<InstalledEntryCheck::Found> InstalledEntryCheck::found_as(std::string_view name) const {
    if (found_) {
        const std::size_t marked = found_->mark.copies.position(name);
        if (marked != MarkedCopies::npos && as_marked_[marked]) return Found::AsMarked;
    }
    if (const Found* found = sound_.find(name)) return *found;
    return std::nullopt;
}

void InstalledEntryCheck::record(std::string_view name, std::size_t marked_position, Found found) {
    if (found == Found::AsMarked) {
        as_marked_[marked_position] = true;
        return;
    }
    if (marked_position != MarkedCopies::npos) as_marked_[marked_position] = false;
    sound_[name] = found;
}

void InstalledEntryCheck::found_sound(const EnvProject& entry) {
    const std::vector<EnvProject>& entries = stage_.entries();
    if (sound_generation_ != stage_.generation() || sound_positions_.size() != entries.size()) {
        sound_positions_.assign(entries.size(), false);
        sound_generation_ = stage_.generation();
    }
    // Only an entry of the stage's has a position there.
    const std::less<const EnvProject*> before;
    if (!entries.empty() && !before(&entry, entries.data()) && before(&entry, entries.data() + entries.size()))
        sound_positions_[static_cast<std::size_t>(&entry - entries.data())] = true;
}

std::expected<std::optional<std::string>, FsIoError> InstalledEntryCheck::damage(const EnvProject& entry) {
    std::optional<std::string_view> name;
    std::size_t marked = MarkedCopies::npos;
    bool looked_up = false;
    // Every name the mark holds passed `is_lib_name` as it was read: one found there is not
    // weighed again. The mark is read with `lib`, which only an entry in `lib` holds.
    constexpr std::string_view lib = "lib/";
    if (found_ && entry.path.size() > lib.size() && std::memcmp(entry.path.data(), lib.data(), lib.size()) == 0) {
        const std::string_view candidate = std::string_view(entry.path).substr(lib.size());
        marked = found_->mark.copies.position(candidate, next_marked_);
        looked_up = true;
        if (marked != MarkedCopies::npos) name = candidate;
    }
    if (!name) {
        name = lib_entry_name(entry.path);
        if (!name) return damage_outside_lib(entry);
    }
    if (auto held = hold_lib(); !held) return std::unexpected(std::move(held.error()));
    if (found_) {
        if (!looked_up) marked = found_->mark.copies.position(*name, next_marked_);
        if (marked != MarkedCopies::npos) {
            next_marked_ = marked + 1;
            const CopyStatus& status = found_->mark.copies.status(marked);
            if (status_settled(status, marked_begun()) &&
                bears_status(lib_, *name, status, next_->lib.device, lib_unchanged_)) {
                record(*name, marked, Found::AsMarked);
                found_sound(entry);
                return std::nullopt;
            }
        }
    }
    // A name the mark's lines cannot hold is read every time, and so is every copy where `lib` is
    // dated in whole seconds (its file system's copies are too: `may_settle`).
    const bool markable = !name->contains('\n') && lib_held_ && may_settle(*lib_held_) && begin_mark();
    StatusSeen seen{markable ? next_->lib.device : 0};
    // The name is followed by the end of the entry's path.
    const Finding found = named_copy_finding(lib_, name->data(), markable ? &seen : nullptr);
    if (found.flaw != Flaw::None) return damage_text(found);
    // A status dated in whole seconds never stands for a read (`may_settle`): no mark is made for it.
    if (markable && seen.on_device && may_settle(seen.status.dir) && may_settle(seen.status.project) &&
        may_settle(seen.status.meta)) {
        record(*name, marked, Found::Read);
        read_[*name] = seen.status;
        read_whole_ = true;
    } else {
        record(*name, marked, Found::Unmarkable);
    }
    found_sound(entry);
    return std::nullopt;
}

void InstalledEntryCheck::mark_whole_check() {
    const std::vector<EnvProject>& entries = stage_.entries();
    const bool positions_hold =
        sound_generation_ == stage_.generation() && sound_positions_.size() == entries.size();
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const EnvProject& entry = entries[position];
        if (entry.editable || entry.workspace || (positions_hold && sound_positions_[position])) continue;
        const auto name = lib_entry_name(entry.path);
        if (!name || found_as(*name)) continue;
        auto found = damage(entry);
        if (!found || *found) return;
    }
    // Nothing read whole, and `lib`'s names as marked (or never to be): the mark as it is stands.
    if (!next_ || (!read_whole_ && (lib_unchanged_ || !found_ || !lib_held_ || !may_settle(*lib_held_))) ||
        !begin_mark())
        return;
    // `lib`'s status goes in only where it stood from before any copy was asked of to now, and no
    // later change can share it.
    if (const auto now = lib_now(); now && now == lib_held_ && now == lib_at_begin_ && inode_settled(*now, next_->begun))
        next_->lib_names = now;
    // Nothing the mark would gain: the one there stands.
    if (!read_whole_ && !next_->lib_names) return;
    for (const EnvProject& entry : stage_.entries()) {
        const auto name = entry.editable || entry.workspace ? std::nullopt : lib_entry_name(entry.path);
        if (!name) continue;
        const auto found = found_as(*name);
        const CopyStatus* status = !found                    ? nullptr
                                   : *found == Found::Read     ? read_.find(*name)
                                   : *found == Found::AsMarked ? found_->mark.copies.find(*name)
                                                               : nullptr;
        if (status) next_->copies[*name] = *status;
    }
    if (auto written = finish_entry_check_mark(*writer_, *next_); !written)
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
