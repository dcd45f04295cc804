#include "core/env/entry_check_mark.hpp"

#include "platform/fs/atomic_write.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>

namespace bundra::env {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// A mark is a few short lines; anything longer is no mark this program wrote.
constexpr std::size_t kMarkMaxBytes = 256;
constexpr std::string_view kMarkHeading = "bundra entries checked\n";

std::int64_t clock_nanos(clockid_t clock) {
    timespec at{};
    ::clock_gettime(clock, &at);
    return std::int64_t{at.tv_sec} * kNanosPerSecond + at.tv_nsec;
}

// The kernel's identifier of the running boot, one line of printable text; empty where unread.
std::string boot_identifier() {
    platform::fs::File file(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.is_open()) return {};
    std::array<char, 64> buffer{};
    const auto got = file.read(buffer);
    if (!got || *got == 0) return {};
    std::string id(buffer.data(), *got);
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    for (const char c : id)
        if (!std::isgraph(static_cast<unsigned char>(c))) return {};
    return id;
}

// The number after `key ` on the line at the front of `text`, taken off it.
std::optional<std::int64_t> take_number_line(std::string_view& text, std::string_view key) {
    if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != ' ') return std::nullopt;
    const std::string_view rest = text.substr(key.size() + 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc{} || end == rest.data() || end == rest.data() + rest.size() || *end != '\n')
        return std::nullopt;
    text = std::string_view(end + 1, rest.data() + rest.size());
    return value;
}

// The coarsest step a file system could have dated `at` in (file systems keep times in whole
// seconds, two seconds, or powers of ten of nanoseconds): the largest power of ten that divides its
// nanoseconds; two seconds for a whole second.
std::int64_t possible_granularity(const timespec& at) {
    if (at.tv_nsec == 0) return 2 * kNanosPerSecond;
    std::int64_t step = 1;
    while (at.tv_nsec % (step * 10) == 0)
        step *= 10;
    return step;
}

} // namespace

ClockReading read_clock() {
    ClockReading now;
    now.wall = clock_nanos(CLOCK_REALTIME_COARSE);
    now.offset = clock_nanos(CLOCK_REALTIME) - clock_nanos(CLOCK_BOOTTIME);
    now.boot = boot_identifier();
    return now;
}

std::string format_entry_check_mark(const ClockReading& mark) {
    return fmt::format("{}boot {}\nwall {}\noffset {}\n", kMarkHeading, mark.boot, mark.wall, mark.offset);
}

std::optional<ClockReading> parse_entry_check_mark(std::string_view text) {
    const std::size_t size = text.size();
    if (!text.starts_with(kMarkHeading)) return std::nullopt;
    text.remove_prefix(kMarkHeading.size());
    constexpr std::string_view boot_key = "boot ";
    if (!text.starts_with(boot_key)) return std::nullopt;
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos) return std::nullopt;
    ClockReading mark;
    mark.boot = std::string(text.substr(boot_key.size(), line_end - boot_key.size()));
    for (const char c : mark.boot)
        if (!std::isgraph(static_cast<unsigned char>(c))) return std::nullopt;
    text.remove_prefix(line_end + 1);
    const auto wall = take_number_line(text, "wall");
    const auto offset = wall ? take_number_line(text, "offset") : std::nullopt;
    if (!offset || !text.empty()) return std::nullopt;
    mark.wall = *wall;
    mark.offset = *offset;
    // Numbers in another spelling (`007`, `-0`) are no mark this program wrote.
    if (format_entry_check_mark(mark).size() != size) return std::nullopt;
    return mark;
}

std::optional<std::int64_t> mark_in_force(const ClockReading& mark, const ClockReading& now) {
    if (mark.boot.empty() || mark.boot != now.boot) return std::nullopt;
    if (now.wall < mark.wall) return std::nullopt;
    if (mark.offset <= now.offset) return mark.wall;
    std::int64_t set_back = 0;
    std::int64_t lowered = 0;
    // Past the range of the clocks: no reading of them.
    if (__builtin_sub_overflow(mark.offset, now.offset, &set_back) ||
        __builtin_sub_overflow(mark.wall, set_back, &lowered))
        return std::nullopt;
    return lowered;
}

bool time_predates(const timespec& at, std::int64_t mark) {
    std::int64_t latest = 0;
    // A time too far from now for nanoseconds is far in the past or far ahead.
    if (__builtin_mul_overflow(std::int64_t{at.tv_sec}, kNanosPerSecond, &latest) ||
        __builtin_add_overflow(latest, at.tv_nsec + possible_granularity(at), &latest))
        return at.tv_sec < 0;
    return latest <= mark;
}

std::optional<ClockReading> read_entry_check_mark(int env_dir) {
    const std::string name(kEntryCheckMarkName);
    // Without waiting or following a link: a pipe or link planted under the name is no mark.
    platform::fs::File file(::openat(env_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.is_open()) return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMarkMaxBytes))
        return std::nullopt;
    std::array<char, kMarkMaxBytes> buffer{};
    const auto got = file.read(buffer);
    if (!got || *got != static_cast<std::size_t>(st.st_size)) return std::nullopt;
    return parse_entry_check_mark(std::string_view(buffer.data(), *got));
}

std::expected<void, platform::fs::FsIoError> write_entry_check_mark(const platform::fs::HeldDir& env_dir,
                                                                    std::string_view root, const ClockReading& mark) {
    auto held = env_dir.duplicate();
    if (!held) return std::unexpected(std::move(held.error()));
    const std::string name(kEntryCheckMarkName);
    auto writer = platform::fs::AtomicFileWriter::open_in(std::move(*held), name, platform::fs::join(root, name));
    if (!writer) return std::unexpected(std::move(writer.error()));
    if (auto written = writer->write(format_entry_check_mark(mark)); !written) return written;
    // Not flushed: a mark lost or cut short by a crash only has the next sync read every entry.
    return writer->commit_unflushed();
}

} // namespace bundra::env
