#include "core/env/clear_dir_contents.hpp"

#include "core/env/log_targets.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/text/utf8.hpp"

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundra::env {
namespace {

using platform::IoError;

// Ancestors deeper than this many levels above the directory being emptied give up their
// descriptor and are found again through `..` on the way back up, so a deep tree does not run
// out of open files.
constexpr std::size_t kOpenAncestors = 16;

constexpr int kOpenDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// One entry as the listing gave it; `unreadable` when the listing could not give it.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    std::optional<IoError> unreadable;
};

// A directory being emptied: its listing and how far the walk has got, its name in its parent
// and where the parent's path ends in the walk's path text, and its identity for finding it
// again.
struct Frame {
    Fd fd;
    std::vector<Entry> entries;
    std::size_t next = 0;
    std::string name;
    std::size_t parent_path_length = 0;
    dev_t device = 0;
    ino_t inode = 0;
};
// A step holds an entry of the top frame while deeper frames are pushed; frames must move, never
// copy, for the entry to stay where it is.
static_assert(std::is_nothrow_move_constructible_v<Frame>);

// The entries of the open directory, read in one pass so that the descriptor stays free for the
// removals. A name that is not UTF-8 and a failure of the listing become unreadable entries.
std::optional<std::vector<Entry>> list_entries(int dir_fd, const std::string& path) {
    const int listing_fd = ::dup(dir_fd);
    DIR* dir = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
    if (!dir) {
        const IoError error = IoError::last_os_error();
        if (listing_fd >= 0) ::close(listing_fd);
        platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}", path,
                            error.to_string());
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) entries.push_back(Entry{{}, DT_UNKNOWN, IoError::last_os_error()});
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!platform::text::is_valid_utf8(name)) {
            entries.push_back(Entry{
                {},
                DT_UNKNOWN,
                IoError::with_message(platform::ErrorKind::InvalidData, "path contains invalid UTF-8 characters: " +
                                                                            platform::text::to_utf8_lossy(name))});
            continue;
        }
        entries.push_back(Entry{std::string(name), entry->d_type, std::nullopt});
    }
    ::closedir(dir);
    return entries;
}

class Walk {
public:
    explicit Walk(std::string root_path) : path_(std::move(root_path)) {}

    void run(Fd root) {
        if (!enter(std::move(root), {}, 0)) return;
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            if (top.next < top.entries.size()) {
                step(top.entries[top.next++]);
                continue;
            }
            leave();
        }
    }

private:
    // Lists the opened directory, which `path_` names, and makes it the one being emptied; false
    // when it cannot be listed (after its warning).
    bool enter(Fd fd, std::string name, std::size_t parent_path_length) {
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) {
            platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}",
                                path_, IoError::last_os_error().to_string());
            return false;
        }
        auto entries = list_entries(fd.get(), path_);
        if (!entries) return false;
        platform::log::debug(log_targets::local_directory_utils, "clearing contents of dir `{}`", path_);
        if (frames_.size() > kOpenAncestors) frames_[frames_.size() - 1 - kOpenAncestors].fd.reset();
        frames_.push_back(Frame{std::move(fd), std::move(*entries), 0, std::move(name), parent_path_length,
                                status.st_dev, status.st_ino});
        return true;
    }

    // `entry` stays valid while frames are pushed: a moved frame keeps its listing's storage.
    void step(const Entry& entry) {
        const int dir_fd = frames_.back().fd.get();
        if (entry.unreadable) {
            platform::log::warn(log_targets::local_directory_utils, "failed to read a dir entry of `{}`: {}", path_,
                                entry.unreadable->to_string());
            return;
        }
        const std::size_t parent_length = path_.size();
        path_ = platform::fs::join(path_, entry.name);
        bool is_dir = entry.type == DT_DIR;
        if (entry.type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(dir_fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                platform::log::warn(log_targets::local_directory_utils, "failed to get file type of `{}`: {}", path_,
                                    IoError::last_os_error().to_string());
                path_.resize(parent_length);
                return;
            }
            is_dir = S_ISDIR(status.st_mode);
        }
        if (is_dir) {
            // Never through a link: a directory that became one meanwhile is not entered.
            Fd child(::openat(dir_fd, entry.name.c_str(), kOpenDirFlags));
            if (!child.valid())
                platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}",
                                    path_, IoError::last_os_error().to_string());
            else if (enter(std::move(child), entry.name, parent_length))
                return; // removed when its walk ends
            remove_dir(dir_fd, entry.name);
        } else if (::unlinkat(dir_fd, entry.name.c_str(), 0) != 0) {
            platform::log::warn(log_targets::local_directory_utils, "failed to remove file/symlink `{}`: {}", path_,
                                IoError::last_os_error().to_string());
        }
        path_.resize(parent_length);
    }

    // The directory on top is empty (as far as it could be made so): go back to its parent and
    // remove it there.
    void leave() {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (frames_.empty()) return;
        Frame& parent = frames_.back();
        if (!parent.fd.valid() && !reopen(parent, done)) {
            frames_.clear();
            return;
        }
        done.fd.reset();
        remove_dir(parent.fd.get(), done.name);
        path_.resize(done.parent_path_length);
    }

    // Finds a directory that gave up its descriptor again through its child's `..`, and only
    // when it is still the same directory.
    bool reopen(Frame& parent, const Frame& child) {
        Fd fd(::openat(child.fd.get(), "..", kOpenDirFlags));
        struct stat status {};
        std::optional<IoError> failure;
        if (!fd.valid() || ::fstat(fd.get(), &status) != 0)
            failure = IoError::last_os_error();
        else if (status.st_dev != parent.device || status.st_ino != parent.inode)
            failure = IoError::with_message(platform::ErrorKind::NotFound, "the directory was moved during the walk");
        if (failure) {
            platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}",
                                std::string_view(path_).substr(0, child.parent_path_length), failure->to_string());
            return false;
        }
        parent.fd = std::move(fd);
        return true;
    }

    // `path_` names the directory.
    void remove_dir(int parent_fd, const std::string& name) {
        if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0)
            platform::log::warn(log_targets::local_directory_utils, "failed to remove empty dir `{}`: {}", path_,
                                IoError::last_os_error().to_string());
    }

    std::string path_;
    std::vector<Frame> frames_;
};

} // namespace

void clear_opened_dir_contents(int dir_fd, std::string_view dir) { Walk(std::string(dir)).run(Fd(dir_fd)); }

void clear_dir_contents(std::string_view dir) {
    const std::string path(dir);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}", dir,
                            IoError::last_os_error().to_string());
        return;
    }
    clear_opened_dir_contents(fd, dir);
}

} // namespace bundra::env
