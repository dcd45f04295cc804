// `BeneathWalk`, declared beside `HeldDir` (held_dir.hpp): the two are one concept, the walk kept
// in a file of its own for its size.
#include "platform/fs/held_dir.hpp"

#include "platform/fs/path.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::fs {
namespace {

// Linux's own limit on links followed while resolving one path; also bounds retries after a race.
constexpr int kMaxWalkHops = 40;

int duplicate(int fd) {
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

std::expected<std::string, int> read_link_at(int dir, const std::string& name) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(dir, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return std::unexpected(errno);
    if (static_cast<std::size_t>(length) == sizeof buffer) return std::unexpected(ENAMETOOLONG);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// The names still to walk, the next one last.
class PendingNames {
public:
    // Puts `path`'s components before the names already pending.
    void push_front_of(std::string_view path) {
        const auto parts = components(path);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            if (part->kind != Component::Kind::RootDir && part->kind != Component::Kind::CurDir)
                names_.emplace_back(part->text);
    }
    void push_back_one(std::string name) { names_.push_back(std::move(name)); }
    bool empty() const { return names_.empty(); }
    void clear() { names_.clear(); }
    std::string take() {
        std::string name = std::move(names_.back());
        names_.pop_back();
        return name;
    }

private:
    std::vector<std::string> names_;
};

class Walk {
public:
    Walk(const HeldDir& start, BeneathWalk::Goal goal, mode_t mode) : start_(start), goal_(goal), mode_(mode) {}

    std::expected<HeldEntry, int> run(std::string_view relative) {
        struct stat st {};
        if (::fstat(start_.fd(), &st) != 0) return std::unexpected(errno);
        start_id_ = {st.st_dev, st.st_ino};
        if (auto reset = reset_to_start(); !reset) return std::unexpected(reset.error());
        if (is_absolute(relative)) {
            if (auto restarted = restart_at_absolute(relative); !restarted) return std::unexpected(restarted.error());
        } else {
            pending_.push_front_of(relative);
        }
        while (!pending_.empty()) {
            std::string name = pending_.take();
            if (name == "..") {
                if (auto climbed = climb(); !climbed) return std::unexpected(climbed.error());
                continue;
            }
            auto step = visit(std::move(name));
            // Whatever fails out there, the path leads outside.
            if (!step) return std::unexpected(top_inside() ? step.error() : EXDEV);
            if (*step) return std::move(**step);
        }
        if (goal_ == BeneathWalk::Goal::Entry) return std::unexpected(EISDIR);
        return finish("");
    }

private:
    struct Held {
        File dir;
        bool inside; // the start directory or below it
    };
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId&) const = default;
    };

    int top() const { return held_.back().dir.fd(); }
    bool top_inside() const { return held_.back().inside; }

    std::expected<void, int> reset_to_start() {
        const int fd = duplicate(start_.fd());
        if (fd < 0) return std::unexpected(errno);
        held_.clear();
        held_.push_back({File(fd), true});
        return {};
    }

    // `..` is physical: back to the directory held before, or above the outermost one held. A
    // walk may pass above the start and come back into it; it only ends, or makes
    // directories, inside.
    std::expected<void, int> climb() {
        if (held_.size() > 1) {
            held_.pop_back();
            return {};
        }
        const int fd = ::openat(top(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return std::unexpected(errno);
        held_.back() = {File(fd), false};
        return {};
    }

    bool is_start(int fd) const {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && FileId{st.st_dev, st.st_ino} == start_id_;
    }

    std::expected<HeldEntry, int> finish(std::string name) {
        if (!top_inside()) return std::unexpected(EXDEV);
        const int fd = duplicate(top());
        if (fd < 0) return std::unexpected(errno);
        return HeldEntry{BeneathWalk::hold(File(fd), start_.path()), std::move(name), through_link_};
    }

    bool count_hop() { return ++hops_ <= kMaxWalkHops; }

    // An absolute link text counts only where it names a place below the start directory.
    std::expected<void, int> restart_at_absolute(std::string_view text) {
        const auto location = start_.location();
        if (!location) return std::unexpected(EXDEV);
        const auto rest = strip_prefix(text, *location);
        if (!rest) return std::unexpected(EXDEV);
        if (auto reset = reset_to_start(); !reset) return reset;
        pending_.push_front_of(*rest);
        return {};
    }

    // Handles one name: a finished walk, nothing (go on) or an errno value.
    std::expected<std::optional<HeldEntry>, int> visit(std::string name) {
        const bool last = pending_.empty();
        struct stat st {};
        if (::fstatat(top(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return std::unexpected(errno);
            return visit_missing(std::move(name), last);
        }
        if (S_ISLNK(st.st_mode)) return follow(name);
        if (!S_ISDIR(st.st_mode)) {
            if (goal_ == BeneathWalk::Goal::Entry && last) return finish(std::move(name));
            return std::unexpected(ENOTDIR);
        }
        if (goal_ == BeneathWalk::Goal::Entry && last) return std::unexpected(EISDIR);
        const int fd = ::openat(top(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return retry_after_race(std::move(name), errno);
        const bool inside = top_inside() || is_start(fd);
        held_.push_back({File(fd), inside});
        return std::nullopt;
    }

    std::expected<std::optional<HeldEntry>, int> visit_missing(std::string name, bool last) {
        if (goal_ == BeneathWalk::Goal::Entry && last) return finish(std::move(name));
        if (goal_ != BeneathWalk::Goal::MakeDirectories) return std::unexpected(ENOENT);
        if (!top_inside()) return std::unexpected(EXDEV);
        if (::mkdirat(top(), name.c_str(), mode_) != 0 && errno != EEXIST) return std::unexpected(errno);
        return retry_after_race(std::move(name), 0);
    }

    // The name changed between looking and opening (or was just made): look again, a bounded number of times.
    std::expected<std::optional<HeldEntry>, int> retry_after_race(std::string name, int code) {
        if (code != 0 && code != ELOOP && code != ENOTDIR && code != ENOENT && code != EEXIST)
            return std::unexpected(code);
        if (!count_hop()) return std::unexpected(ELOOP);
        pending_.push_back_one(std::move(name));
        return std::nullopt;
    }

    std::expected<std::optional<HeldEntry>, int> follow(const std::string& name) {
        if (!count_hop()) return std::unexpected(ELOOP);
        auto text = read_link_at(top(), name);
        if (!text) return std::unexpected(text.error());
        through_link_ = true;
        if (text->empty()) return std::unexpected(ENOENT);
        if (is_absolute(*text)) {
            if (auto restarted = restart_at_absolute(*text); !restarted) return std::unexpected(restarted.error());
        } else {
            pending_.push_front_of(*text);
        }
        return std::nullopt;
    }

    const HeldDir& start_;
    BeneathWalk::Goal goal_;
    mode_t mode_;
    FileId start_id_;
    std::vector<Held> held_; // the directories walked through, the current one last
    PendingNames pending_;
    int hops_ = 0;
    bool through_link_ = false;
};

} // namespace

std::expected<HeldEntry, int> BeneathWalk::run(const HeldDir& start, std::string_view relative, Goal goal,
                                               mode_t mode) {
    return Walk(start, goal, mode).run(relative);
}

HeldDir BeneathWalk::hold(File dir, std::string path) {
    return HeldDir(std::move(dir), std::move(path));
}

} // namespace platform::fs
