#include "core/env/entry_check_mark.hpp"

#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/path.hpp"
#include "platform/text/short_text_hash.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bundra::env {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::string_view kMarkHeading = "bundra entries checked 2\n";
// A copy's line: `copy`, twelve numbers of at most 20 characters each, and a name of at most
// NAME_MAX bytes, each after a space.
constexpr std::size_t kNameMaxBytes = 255;
constexpr std::size_t kCopyLineMaxBytes = 4 + 13 * 21 + kNameMaxBytes + 1;
constexpr std::size_t kMarkHeadMaxBytes = 256;
constexpr std::size_t kCopyLineMinBytes = 4 + 13 * 2 + 1; // `copy`, each number one digit, a name of one byte

std::int64_t nanos_of(const timespec& at) {
    std::int64_t nanos = 0;
    // Past what nanoseconds hold: a time no check can tell apart from its neighbours.
    if (__builtin_mul_overflow(std::int64_t{at.tv_sec}, kNanosPerSecond, &nanos) ||
        __builtin_add_overflow(nanos, at.tv_nsec, &nanos))
        return at.tv_sec < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return nanos;
}

// `at` and any time it could be the rounding of lie before `begun`. The coarsest step a file system
// could have dated `at` in (file systems keep times in whole seconds, two seconds, or powers of ten
// of nanoseconds) is the largest power of ten that divides its nanoseconds, two seconds for a whole
// second: at most a tenth of a second for any other time. So a gap that wide needs no step found,
// and a narrower one only the question whether the power of ten past it divides them, rather
// than a search for the step (every copy's six times come through here on every sync).
inline bool time_settled(std::int64_t at, std::int64_t begun) {
    constexpr std::int64_t coarsest = 2 * kNanosPerSecond;
    std::int64_t gap = 0;
    if (__builtin_sub_overflow(begun, at, &gap)) return begun > at; // far past any step either way
    if (gap >= coarsest) return true;
    const std::int64_t within = at % kNanosPerSecond;
    if (within == 0 || gap <= 0) return false;
    if (gap >= kNanosPerSecond / 10) return true;
    std::int64_t widest = 1; // the largest power of ten within the gap, which the step must not pass
    while (widest * 10 <= gap)
        widest *= 10;
    return within % (widest * 10) != 0;
}

inline bool inode_settled_at(const InodeStatus& status, std::int64_t begun) {
    return status.changed % kNanosPerSecond != 0 && time_settled(status.changed, begun) &&
           time_settled(status.modified, begun);
}

// Whether `name` holds a `/` or a NUL: eight bytes a step, as every entry's name passes here.
bool holds_slash_or_nul(std::string_view name) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto zero_byte = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
    const auto holds = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, sizeof word);
        return (zero_byte(word) | zero_byte(word ^ (ones * '/'))) != 0;
    };
    if (name.size() < 8) return name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos;
    for (std::size_t at = 0; at + 8 < name.size(); at += 8)
        if (holds(at)) return true;
    // The last eight bytes, which may overlap those before.
    return holds(name.size() - 8);
}

// Eight bytes of text as one word, the first byte lowest.
constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// How many of the word's bytes, from the first, are decimal digits.
std::size_t leading_digits(std::uint64_t word) {
    static_assert(std::endian::native == std::endian::little);
    const std::uint64_t offset = word ^ (kEachByte * '0'); // a digit's byte becomes 0 to 9
    // A byte's top bit is set where it is no digit: 10 or more, or past 0x7F already. A carry out
    // of a byte comes only from a byte that is no digit, and reaches only later bytes.
    const std::uint64_t refused = (offset | (offset + kEachByte * (0x80 - 10))) & (kEachByte * 0x80);
    return refused == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(refused)) / 8;
}

// The value of the first `count` (1 to 8) bytes of `word`, all digits.
std::uint64_t digits_value(std::uint64_t word, std::size_t count) {
    std::uint64_t values = (word ^ (kEachByte * '0')) << (8 * (8 - count)); // zeros lead
    values = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FFull;         // pairs
    values = (values * 100 + (values >> 16)) & 0x0000FFFF0000FFFFull;       // fours
    return (values * 10'000 + (values >> 32)) & 0xFFFFFFFFull;
}

void append_inode(std::string& text, const InodeStatus& status) {
    fmt::format_to(std::back_inserter(text), " {} {} {} {}", status.inode, status.changed, status.modified, status.size);
}

// Reads the mark's text a field at a time, each number in the one spelling the writer gives it.
class MarkReader {
public:
    explicit MarkReader(std::string_view text) : text_(text) {}

    bool at_end() const { return text_.empty(); }
    std::size_t left() const { return text_.size(); }
    const char* here() const { return text_.data(); }
    // On from `left` bytes before the text's end.
    void skip_to_left(std::size_t left) { text_.remove_prefix(text_.size() - left); }
    bool take(std::string_view literal) {
        if (!text_.starts_with(literal)) return false;
        text_.remove_prefix(literal.size());
        return true;
    }
    // A space, then a number in the one spelling the writer gives it: `007`, `-0` and `+1` are no
    // mark this program wrote. A mark holds twelve numbers a copy, most of them nineteen-digit
    // times: their digits are read eight at a time.
    template <class Number>
    bool number(Number& value) {
        static_assert(std::is_same_v<Number, std::uint64_t> || std::is_same_v<Number, std::int64_t>);
        const char* at = text_.data();
        const char* const end = at + text_.size();
        if (end - at < 2 || *at != ' ') return false;
        ++at;
        bool negative = false;
        if constexpr (std::is_signed_v<Number>) {
            negative = *at == '-';
            at += negative ? 1 : 0;
        }
        const char* const first = at;
        std::uint64_t magnitude = 0;
        std::size_t digits = 0;
        while (true) {
            const std::size_t left = static_cast<std::size_t>(end - at);
            std::uint64_t word = 0; // bytes past the text read as NUL, which is no digit
            if (left >= sizeof word)
                std::memcpy(&word, at, sizeof word);
            else
                std::memcpy(&word, at, left);
            const std::size_t run = leading_digits(word);
            digits += run;
            // Twenty digits reach past 64 bits only in their last step; more always do.
            if (digits > 20) return false;
            if (run > 0) {
                const std::uint64_t scale = kPowersOfTen[run];
                const std::uint64_t part = digits_value(word, run);
                if (__builtin_mul_overflow(magnitude, scale, &magnitude) ||
                    __builtin_add_overflow(magnitude, part, &magnitude))
                    return false;
            }
            at += run;
            if (run < sizeof word) break;
        }
        if (digits == 0 || (*first == '0' && (digits > 1 || negative))) return false;
        if constexpr (std::is_signed_v<Number>) {
            constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            if (magnitude > most + (negative ? 1 : 0)) return false;
            // Negated as unsigned: the least value has no positive counterpart.
            value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
        } else {
            value = magnitude;
        }
        text_.remove_prefix(static_cast<std::size_t>(at - text_.data()));
        return true;
    }
    bool inode(InodeStatus& status) {
        return number(status.inode) && number(status.changed) && number(status.modified) && number(status.size) &&
               status.size >= 0;
    }
    bool identity(std::string_view key, DirIdentity& id) {
        return take(key) && number(id.device) && number(id.inode) && take("\n");
    }
    // The rest of the line after a space, taken with its end: a name in `lib`.
    std::optional<std::string_view> name() {
        if (!take(" ")) return std::nullopt;
        const std::size_t end = text_.find('\n');
        if (end == std::string_view::npos || end == 0 || end > kNameMaxBytes) return std::nullopt;
        const std::string_view name = text_.substr(0, end);
        if (!is_lib_name(name)) return std::nullopt;
        text_.remove_prefix(end + 1);
        return name;
    }

private:
    std::string_view text_;
};

#if defined(__SSE2__)
// A copy's line read sixteen bytes a step, for the marks of many copies: each number's digits are
// told apart in one mask and turned into its value in a few multiplications of all of them at
// once. It only ever accepts: a line it has any doubt of (a number of another spelling, too near
// the text's end, a name to weigh) is left to `MarkReader`, which reads it the one way there is.
class FastCopyLine {
public:
    // `text` from its start, `line` where a copy's line begins, sixteen bytes after the start or
    // more (the mark's head lies before it).
    FastCopyLine(std::string_view text, std::size_t line)
        : at_(text.data() + line), end_(text.data() + text.size()) {}

    // The twelve numbers of the line after `copy`, and then the space before its name: where the
    // name begins, or nothing.
    const char* read(CopyStatus& status) {
        if (end_ - at_ < 4 || std::memcmp(at_, "copy", 4) != 0) return nullptr;
        at_ += 4;
        // One place that reads a number, so that its constants stay in registers for the line.
        std::int64_t numbers[12];
        for (std::size_t at = 0; at < std::size(numbers); ++at)
            if (!number(numbers[at], at % 4 != 0)) return nullptr;
        if (end_ - at_ < 2 || *at_ != ' ') return nullptr;
        for (InodeStatus* inode : {&status.dir, &status.project, &status.meta}) {
            const std::int64_t* const read = numbers + 4 * (inode - &status.dir);
            *inode = {static_cast<std::uint64_t>(read[0]), read[1], read[2], read[3]};
            if (inode->size < 0) return nullptr;
        }
        return at_ + 1;
    }

private:
    // Lanes of `bytes` that are decimal digits, a bit each.
    static unsigned digit_lanes(__m128i bytes) {
        const __m128i above = _mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1));
        const __m128i below = _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(above, below)));
    }

    // The value of the `count` (1 to 16) digits that end sixteen bytes after `from`.
    static std::uint64_t last_digits_value(const char* from, unsigned count) {
        // Sixteen lanes of nothing, then sixteen of everything: from `16 - count` on, the lanes kept.
        alignas(16) static constexpr unsigned char kKept[32] = {
            0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        __m128i digits = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), _mm_set1_epi8('0'));
        digits = _mm_and_si128(digits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKept + count)));
        const __m128i zero = _mm_setzero_si128();
        const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
        // Pairs of digits, then fours, then eights, each lane the one before times its weight.
        const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                              _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
        const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set_epi16(1, 10'000, 1, 10'000, 1, 10'000, 1, 10'000));
        const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
        return (both & 0xFFFFFFFFull) * 100'000'000ull + (both >> 32);
    }

    // A space, then a number in the one spelling the writer gives it, taken only where it is
    // certainly that: at most nineteen digits, thirty-two bytes of the text after them. `value`
    // holds an unsigned number's bits.
    bool number(std::int64_t& value, bool is_signed) {
        const char* digits = at_ + 1;
        if (end_ - digits < 33 || *at_ != ' ') return false;
        const bool negative = is_signed && *digits == '-';
        digits += negative ? 1 : 0;
        const unsigned lanes =
            digit_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits))) |
            digit_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 16))) << 16;
        const auto count = static_cast<unsigned>(std::countr_one(lanes));
        if (count == 0 || count > 19 || (*digits == '0' && (count > 1 || negative))) return false;
        const char* const stop = digits + count;
        std::uint64_t magnitude = last_digits_value(stop - 16, std::min(count, 16u));
        if (count > 16) {
            // One to three digits more, in the four bytes before the last sixteen (the first of
            // them the space or sign before the number at the most): nineteen digits never reach
            // past 64 bits.
            std::uint32_t lead;
            std::memcpy(&lead, stop - 20, sizeof lead);
            lead = (lead ^ 0x30303030u) & (0xFFFFFFFFu << (8 * (20 - count)));
            lead = (lead * 10 + (lead >> 8)) & 0x00FF00FFu; // pairs
            magnitude += ((lead & 0xFFu) * 100 + (lead >> 16)) * 10'000'000'000'000'000ull;
        }
        if (is_signed) {
            constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            if (magnitude > most + (negative ? 1 : 0)) return false;
            // Negated as unsigned: the least value has no positive counterpart.
            magnitude = negative ? 0 - magnitude : magnitude;
        }
        value = static_cast<std::int64_t>(magnitude);
        at_ = stop;
        return true;
    }

    const char* at_;
    const char* end_;
};
#endif

// The name of a copy's line from `from` to its end, with the position after it; nothing where the
// line is no copy's.
std::optional<std::string_view> copy_name(std::string_view text, std::size_t from, std::size_t& next) {
#if defined(__SSE2__)
    // Sixteen bytes a step while they are left: the line's end, and any `/` or NUL before it, found
    // in one look, where a search for the end and a second look at the name would take two.
    const __m128i line_end = _mm_set1_epi8('\n');
    const __m128i slash = _mm_set1_epi8('/');
    for (std::size_t at = from; text.size() - at >= 16 && at - from <= kNameMaxBytes; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)));
        const auto refused = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, slash), _mm_cmpeq_epi8(bytes, _mm_setzero_si128()))));
        if ((ends | refused) == 0) continue;
        const auto first = static_cast<unsigned>(std::countr_zero(ends | refused));
        if ((ends >> first & 1) == 0) return std::nullopt; // a `/` or NUL in the name
        const std::string_view name = text.substr(from, at + first - from);
        if (name.size() > kNameMaxBytes || name.empty() || name == "." || name == "..") return std::nullopt;
        next = at + first + 1;
        return name;
    }
#endif
    const auto* found = static_cast<const char*>(std::memchr(text.data() + from, '\n', text.size() - from));
    if (!found) return std::nullopt;
    const std::string_view name = text.substr(from, static_cast<std::size_t>(found - text.data()) - from);
    if (name.size() > kNameMaxBytes || !is_lib_name(name)) return std::nullopt;
    next = static_cast<std::size_t>(found - text.data()) + 1;
    return name;
}

// Status queries and reads retried while a signal cuts them short.
int fstat_retrying(int fd, struct stat& st) {
    int result = -1;
    do
        result = ::fstat(fd, &st);
    while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

InodeStatus inode_status(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_ino), nanos_of(st.st_ctim), nanos_of(st.st_mtim),
            static_cast<std::int64_t>(st.st_size)};
}

DirIdentity dir_identity(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string format_entry_check_mark(const EntryCheckMark& mark) {
    std::string text(kMarkHeading);
    fmt::format_to(std::back_inserter(text), "env {} {}\nlib {} {}\nbegun {}\n", mark.env.device, mark.env.inode,
                   mark.lib.device, mark.lib.inode, mark.begun);
    if (mark.lib_names) {
        text += "names";
        append_inode(text, *mark.lib_names);
        text += '\n';
    }
    mark.copies.for_each([&](std::string_view name, const CopyStatus& status) {
        text += "copy";
        for (const InodeStatus* inode : {&status.dir, &status.project, &status.meta})
            append_inode(text, *inode);
        text += ' ';
        text += name;
        text += '\n';
    });
    return text;
}

std::optional<EntryCheckMark> parse_entry_check_mark(std::string_view text) {
    MarkReader reader(text);
    EntryCheckMark mark;
    if (!reader.take(kMarkHeading) || !reader.identity("env", mark.env) || !reader.identity("lib", mark.lib) ||
        !reader.take("begun") || !reader.number(mark.begun) || !reader.take("\n"))
        return std::nullopt;
    if (reader.take("names")) {
        if (!reader.inode(mark.lib_names.emplace()) || !reader.take("\n")) return std::nullopt;
    }
    // Room for the copies the rest holds if their lines are as long as the first, and an eighth
    // more (lines differ by their names and the digits of their numbers), rather than a count of
    // the lines first; but never more than as many as the rest could hold: a damaged mark of short
    // lines costs no table past its size. A mark of longer lines grows its table as it is read.
    const std::size_t rest = reader.left();
    const auto* first_end = static_cast<const char*>(std::memchr(reader.here(), '\n', rest));
    const std::size_t first_line = first_end ? static_cast<std::size_t>(first_end - reader.here()) + 1 : rest + 1;
    const std::size_t likely = rest / first_line + rest / first_line / 8 + 1;
    mark.copies.reserve(std::min(likely, rest / kCopyLineMinBytes + 1), rest);
    while (!reader.at_end()) {
        CopyStatus status;
        std::optional<std::string_view> name;
        std::size_t line = text.size() - reader.left();
#if defined(__SSE2__)
        // The head lies before every copy's line, far more than the sixteen bytes the fast reader
        // may look back.
        static_assert(kMarkHeading.size() >= 16);
        if (const char* name_at = FastCopyLine(text, line).read(status)) {
            // The numbers are those `MarkReader` reads; so is the name, then.
            name = copy_name(text, static_cast<std::size_t>(name_at - text.data()), line);
            if (!name) return std::nullopt;
            reader.skip_to_left(text.size() - line);
        }
#endif
        if (!name) {
            if (!reader.take("copy") || !reader.inode(status.dir) || !reader.inode(status.project) ||
                !reader.inode(status.meta))
                return std::nullopt;
            name = reader.name();
            if (!name) return std::nullopt;
        }
        if (!mark.copies.try_emplace(*name, status).second) return std::nullopt;
    }
    return mark;
}

void MarkedCopies::reserve(std::size_t copies, std::size_t name_bytes) {
    copies_.reserve(copies);
    names_.reserve(name_bytes);
    std::size_t capacity = 8;
    while (capacity < 2 * copies)
        capacity *= 2;
    if (capacity > slots_.size()) grow_slots(capacity);
}

std::size_t MarkedCopies::slot_of(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t held = slots_[at];
        if (held == 0) return at;
        const Copy& copy = copies_[held - 1];
        if (copy.hash == hash && this->name(held - 1) == name) return at;
    }
}

std::size_t MarkedCopies::position(std::string_view name) const {
    if (slots_.empty()) return npos;
    const std::uint32_t held = slots_[slot_of(name, platform::text::short_text_hash(name))];
    return held == 0 ? npos : held - 1;
}

std::pair<CopyStatus*, bool> MarkedCopies::try_emplace(std::string_view name, const CopyStatus& status) {
    if (2 * (copies_.size() + 1) > slots_.size()) grow_slots(slots_.empty() ? 8 : 2 * slots_.size());
    const std::uint64_t hash = platform::text::short_text_hash(name);
    const std::size_t at = slot_of(name, hash);
    if (slots_[at] != 0) return {&copies_[slots_[at] - 1].status, false};
    copies_.push_back({hash, static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), status});
    names_.append(name);
    slots_[at] = static_cast<std::uint32_t>(copies_.size());
    return {&copies_.back().status, true};
}

void MarkedCopies::grow_slots(std::size_t capacity) {
    slots_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t position = 0; position < copies_.size(); ++position) {
        std::size_t at = copies_[position].hash & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = static_cast<std::uint32_t>(position + 1);
    }
}

std::size_t entry_check_mark_bound(std::size_t copies) {
    return kMarkHeadMaxBytes + std::min(copies, std::size_t{1} << 24) * kCopyLineMaxBytes;
}

bool may_settle(const InodeStatus& status) { return status.changed % kNanosPerSecond != 0; }

bool inode_settled(const InodeStatus& status, std::int64_t begun) { return inode_settled_at(status, begun); }

bool status_settled(const CopyStatus& status, std::int64_t begun) {
    return inode_settled_at(status.dir, begun) && inode_settled_at(status.project, begun) &&
           inode_settled_at(status.meta, begun);
}

bool is_lib_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !holds_slash_or_nul(name);
}

std::optional<ReadEntryCheckMark> read_entry_check_mark(int env_dir, std::size_t copies) {
    const std::string name(kEntryCheckMarkName);
    // Without waiting or following a link: a pipe or link planted under the name is no mark.
    platform::fs::File file(::openat(env_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.is_open()) return std::nullopt;
    struct stat st; // filled by the call
    if (fstat_retrying(file.fd(), st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > entry_check_mark_bound(copies))
        return std::nullopt;
    // One byte more than its size, to tell a file that grew while it was read; read straight into
    // the text, which is never filled first.
    std::string text;
    bool failed = false;
    text.resize_and_overwrite(static_cast<std::size_t>(st.st_size) + 1, [&](char* bytes, std::size_t size) {
        std::size_t got = 0;
        while (got < size) {
            const auto read = file.read(std::span(bytes + got, size - got));
            if (!read) {
                failed = true;
                break;
            }
            if (*read == 0) break;
            got += *read;
        }
        return got;
    });
    if (failed || text.size() != static_cast<std::size_t>(st.st_size)) return std::nullopt;
    auto mark = parse_entry_check_mark(text);
    if (!mark) return std::nullopt;
    return ReadEntryCheckMark{std::move(*mark), static_cast<std::uint64_t>(st.st_dev),
                              std::min(nanos_of(st.st_mtim), nanos_of(st.st_ctim))};
}

std::expected<platform::fs::AtomicFileWriter, platform::fs::FsIoError>
begin_entry_check_mark(const platform::fs::HeldDir& env_dir, std::string_view root, std::int64_t& begun) {
    auto held = env_dir.duplicate();
    if (!held) return std::unexpected(std::move(held.error()));
    const std::string name(kEntryCheckMarkName);
    auto writer = platform::fs::AtomicFileWriter::open_in(std::move(*held), name, platform::fs::join(root, name));
    if (!writer) return writer;
    // Making the temporary file dated the directory's status change by the file system's clock.
    struct stat st; // filled by the call
    if (fstat_retrying(env_dir.fd(), st) != 0)
        return std::unexpected(platform::fs::FsIoError(platform::fs::FsIoError::Kind::Metadata, std::string(root),
                                                       platform::IoError::last_os_error()));
    begun = nanos_of(st.st_ctim);
    return writer;
}

std::expected<void, platform::fs::FsIoError> finish_entry_check_mark(platform::fs::AtomicFileWriter& writer,
                                                                     const EntryCheckMark& mark) {
    if (auto written = writer.write(format_entry_check_mark(mark)); !written) return written;
    // Not flushed: a mark lost or cut short by a crash only has the next sync read every entry.
    return writer.commit_unflushed();
}

} // namespace bundra::env
