#include "core/env/archive_members_copy.hpp"

#include "core/env/copy_workers.hpp"
#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/interrupt_flag.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

namespace bundra::env {
namespace {

// Below this many members per thread, starting a thread costs more than it saves; archives of a
// few dozen members are spread over the sync's copy workers one whole archive each instead.
constexpr std::size_t kMembersPerSplitThread = 128;
// Members a thread takes at once: neighbours in the archive, read through the same window.
constexpr std::size_t kMembersPerTake = 16;

struct PlannedMember {
    std::size_t index = 0; // in the archive
    std::uint64_t size = 0;
    ProjectDirWriter::Prepared file;
};

// Each member's place made and its record found; nothing when anything stands out.
std::optional<std::vector<PlannedMember>> plan_members(const project::KparArchive& archive,
                                                       platform::zip::ZipReader& zip, ProjectDirWriter& writer,
                                                       const std::vector<std::string>& paths) {
    std::vector<PlannedMember> planned;
    planned.reserve(paths.size());
    std::uint64_t total = 0;
    for (const std::string& path : paths) {
        const auto index = zip.find(archive.member_name(path));
        if (!index) return std::nullopt;
        auto entry = zip.entry(*index);
        if (!entry || entry->is_dir) return std::nullopt;
        total += entry->size;
        if (total > archive.unpacked_budget()) return std::nullopt;
        auto file = writer.prepare(path);
        if (!file) return std::nullopt;
        planned.push_back({*index, entry->size, std::move(*file)});
    }
    return planned;
}

bool write_member(platform::zip::ZipReader& zip, platform::fs::File& file, const PlannedMember& member) {
    bool written = true;
    auto read = zip.read(
        member.index,
        [&](std::string_view chunk) {
            written = file.write_all(chunk).has_value();
            return written;
        },
        member.size);
    if (read && written) file.start_writeback(); // the install's flush then finds it under way
    return read && written;
}

// Written without a name and named once whole while `unnamed_files` holds: threads that create
// hundreds of files in one directory then wait on each other only for the names. Where the file
// system or the name refuses that, this member and the ones after it are written by name.
bool copy_member(platform::zip::ZipReader& zip, const ProjectDirWriter& writer, const PlannedMember& member,
                 std::atomic<bool>& unnamed_files) {
    if (unnamed_files.load(std::memory_order_relaxed)) {
        if (auto unnamed = writer.open_unnamed(member.file)) {
            if (!write_member(zip, *unnamed, member)) return false;
            if (writer.name_unnamed(*unnamed, member.file)) return true;
        }
        unnamed_files.store(false, std::memory_order_relaxed);
    }
    auto file = writer.open_prepared(member.file);
    return file && write_member(zip, *file, member);
}

// The members the threads of one copy share out: each takes the run after `next`, and `failed`
// tells all of them when one failed anywhere.
struct SharedMembers {
    const std::vector<PlannedMember>& members;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::atomic<bool> unnamed_files = true;
};

// Takes runs of the shared members until none are left or one failed anywhere; Ctrl-C fails it.
void copy_taken_members(platform::zip::ZipReader& zip, const ProjectDirWriter& writer, SharedMembers& shared) {
    const std::vector<PlannedMember>& members = shared.members;
    while (!shared.failed.load(std::memory_order_relaxed)) {
        if (platform::interrupt::interrupt_requested()) {
            shared.failed.store(true);
            return;
        }
        const std::size_t start = shared.next.fetch_add(kMembersPerTake);
        if (start >= members.size()) return;
        const std::size_t end = std::min(start + kMembersPerTake, members.size());
        for (std::size_t i = start; i < end; ++i) {
            if (!copy_member(zip, writer, members[i], shared.unnamed_files)) {
                shared.failed.store(true);
                return;
            }
        }
    }
}

} // namespace

bool copy_archive_members_split(const project::KparArchive& archive, ProjectDirWriter& writer,
                                const std::vector<std::string>& paths) {
    const std::size_t threads = std::min(CopyWorkers::default_threads(), paths.size() / kMembersPerSplitThread);
    if (threads < 2) return false;
    auto zip = archive.zip();
    if (!zip) return false;
    const auto members = plan_members(archive, **zip, writer, paths);
    if (!members) return false;

    std::vector<platform::zip::ZipReader> readers;
    for (std::size_t i = 1; i < threads; ++i) {
        auto reader = (*zip)->reader_for_another_thread();
        if (!reader) break;
        readers.push_back(std::move(*reader));
    }
    SharedMembers shared{*members};
    {
        std::vector<std::jthread> helpers;
        for (platform::zip::ZipReader& reader : readers) {
            try {
                helpers.emplace_back(
                    platform::interrupt::for_this_call([&] { copy_taken_members(reader, writer, shared); }));
            } catch (const std::system_error&) {
                break; // the threads started take the rest
            }
        }
        copy_taken_members(**zip, writer, shared);
    }
    if (shared.failed) return false;
    std::uint64_t unpacked = 0;
    for (const PlannedMember& member : *members)
        unpacked += member.size;
    archive.count_unpacked(unpacked);
    return true;
}

} // namespace bundra::env
