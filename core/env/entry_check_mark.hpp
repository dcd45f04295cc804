#pragma once

#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace bundra::env {

// What any change to a file or directory, or to its content, alters: its inode, its times in
// nanoseconds (the status-change time no call can set) and its size.
struct InodeStatus {
    std::uint64_t inode = 0;
    std::int64_t changed = 0;
    std::int64_t modified = 0;
    std::int64_t size = 0;
    bool operator==(const InodeStatus&) const = default;
};
InodeStatus inode_status(const struct stat& st);

// An installed copy's status: its directory's and its records' (`.project.json`, `.meta.json`).
struct CopyStatus {
    InodeStatus dir{};
    InodeStatus project{};
    InodeStatus meta{};
    bool operator==(const CopyStatus&) const = default;
};

// A directory named by the device and inode it has, whatever path leads to it.
struct DirIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const DirIdentity&) const = default;
};
DirIdentity dir_identity(const struct stat& st);

// The copies a mark holds, by name in `lib`: each in one array, in the order it was put in, found
// through a table of positions. A mark holds every copy of an environment and is read on every
// sync, so that reading it costs no value made for an empty slot and no rebuild as it fills.
class MarkedCopies {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t size() const { return copies_.size(); }
    bool empty() const { return copies_.empty(); }
    // Room for `copies` copies of `name_bytes` in all without growing.
    void reserve(std::size_t copies, std::size_t name_bytes = 0);

    // The position of the copy named `name`, `npos` where the mark holds none.
    std::size_t position(std::string_view name) const;
    // The same, the copy at `guess` looked at first: names are asked mostly in the order they were
    // put in, and one comparison then costs less than a lookup.
    std::size_t position(std::string_view name, std::size_t guess) const {
        if (guess < copies_.size() && this->name(guess) == name) return guess;
        return position(name);
    }
    const CopyStatus& status(std::size_t position) const { return copies_[position].status; }
    std::string_view name(std::size_t position) const {
        return {names_.data() + copies_[position].name_offset, copies_[position].name_length};
    }

    const CopyStatus* find(std::string_view name) const {
        const std::size_t at = position(name);
        return at == npos ? nullptr : &copies_[at].status;
    }
    CopyStatus* find(std::string_view name) {
        const std::size_t at = position(name);
        return at == npos ? nullptr : &copies_[at].status;
    }
    bool contains(std::string_view name) const { return position(name) != npos; }
    // The status of `name`, made `status` when the name is new; the second member says so.
    std::pair<CopyStatus*, bool> try_emplace(std::string_view name, const CopyStatus& status = {});
    CopyStatus& operator[](std::string_view name) { return *try_emplace(name).first; }

    // Calls `visit(name, status)` for every copy, in the order they were put in.
    template <class Visit>
    void for_each(Visit&& visit) const {
        for (std::size_t at = 0; at < copies_.size(); ++at)
            visit(name(at), copies_[at].status);
    }

private:
    struct Copy {
        std::uint64_t hash = 0;
        std::uint32_t name_offset = 0; // of its bytes in `names_`
        std::uint32_t name_length = 0;
        CopyStatus status{};
    };
    void grow_slots(std::size_t capacity);
    std::size_t slot_of(std::string_view name, std::uint64_t hash) const;

    std::vector<Copy> copies_;
    std::string names_;
    std::vector<std::uint32_t> slots_; // a power of two of them: a copy's position + 1, or 0 where free
};

// The mark an environment keeps of the last whole check of its installed entries, as version
// control keeps an index: the status of each copy in `lib` that the check found sound (read
// whole, or unchanged since the mark before), and the environment directory and `lib` it was made
// in. A copy whose status is still exactly that is as the check found it, and is not read again.
// Only a sync that found every entry sound writes it; other writers of `env.toml` leave it alone,
// and the copies they change no longer bear their marked status.
inline constexpr std::string_view kEntryCheckMarkName = ".entries-checked";

struct EntryCheckMark {
    DirIdentity env{};
    DirIdentity lib{}; // the copies lie on its device
    // `lib`'s own status while the check ran, where it did not change meanwhile: while it still is
    // exactly that, no name in it was put in, taken out or renamed, so each still leads to the
    // directory the check found there, and that directory need not be asked of again.
    std::optional<InodeStatus> lib_names{};
    // When the check began, as the file system dated a change then (not the process's clock): a
    // copy's time from that tick on could be shared by a change made after the check read it.
    std::int64_t begun = 0;
    MarkedCopies copies{}; // by name in `lib`
};

std::string format_entry_check_mark(const EntryCheckMark& mark);
// Nothing unless `text` is a mark as `format_entry_check_mark` writes it (copies in any order,
// each once).
std::optional<EntryCheckMark> parse_entry_check_mark(std::string_view text);

// The largest mark of `copies` copies; a larger file is none this program wrote for them.
std::size_t entry_check_mark_bound(std::size_t copies);

// A mark as read, with when its file was last written as the file system dated it.
struct ReadEntryCheckMark {
    EntryCheckMark mark;
    std::uint64_t device = 0;  // its file's
    std::int64_t written = 0;  // its file's earlier time, in nanoseconds
};

// The mark in the open environment directory `env_dir`, read in one pass; nothing where it is
// missing, no regular file, larger than the bound for `copies` copies, unreadable or damaged.
std::optional<ReadEntryCheckMark> read_entry_check_mark(int env_dir, std::size_t copies);

// Whether a marked status may stand for reading what it describes: each of its times predates
// `begun` (the earlier of the mark's `begun` and its file's time) by the coarsest step the file
// system could have dated it in, so that no later change can share it; and its status-change time
// is no whole second, where a clock set back could date a change the same.
bool inode_settled(const InodeStatus& status, std::int64_t begun);
// Whether a status can ever settle: one dated in whole seconds cannot, and no mark need hold it.
bool may_settle(const InodeStatus& status);
// The same of a copy's every part.
bool status_settled(const CopyStatus& status, std::int64_t begun);

// Whether `name` can name a copy directly in `lib`: one component, neither `.` nor `..`, no NUL.
bool is_lib_name(std::string_view name);

// A mark being made: its temporary file is made in the environment directory when the first copy
// is about to be read whole, and the directory's status-change time, which that made the file
// system's clock of the moment, is when the check began (`EntryCheckMark::begun`).
std::expected<platform::fs::AtomicFileWriter, platform::fs::FsIoError>
begin_entry_check_mark(const platform::fs::HeldDir& env_dir, std::string_view root, std::int64_t& begun);
// Writes `mark` through the writer `begin_entry_check_mark` made and puts it in place.
std::expected<void, platform::fs::FsIoError> finish_entry_check_mark(platform::fs::AtomicFileWriter& writer,
                                                                     const EntryCheckMark& mark);

} // namespace bundra::env
