#include "core/env/entry_check_mark.hpp"

#include "tests/fuzz/fuzz_input.hpp"

#include <limits>

namespace {

bool same_copies(const bundra::env::EntryCheckMark& a, const bundra::env::EntryCheckMark& b) {
    if (a.copies.size() != b.copies.size()) return false;
    bool same = true;
    a.copies.for_each([&](std::string_view name, const bundra::env::CopyStatus& status) {
        const auto* other = b.copies.find(name);
        same = same && other && *other == status;
    });
    return same;
}

} // namespace

// A mark is read back only where it is the text the writer makes of what it holds: the copies
// keep the order they were read in, so it is that very text. What it holds is weighed without
// overflow, whatever the numbers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quarve_fuzz::text_of(data, size);
    const auto mark = bundra::env::parse_entry_check_mark(text);
    if (!mark) return 0;
    const std::string written = bundra::env::format_entry_check_mark(*mark);
    const auto again = bundra::env::parse_entry_check_mark(written);
    if (written != text || !again || again->env != mark->env || again->lib != mark->lib ||
        again->begun != mark->begun || again->lib_names != mark->lib_names || !same_copies(*mark, *again))
        __builtin_trap();
    if (written.size() > bundra::env::entry_check_mark_bound(mark->copies.size())) __builtin_trap();
    if (mark->lib_names) (void)bundra::env::inode_settled(*mark->lib_names, mark->begun);
    mark->copies.for_each([&](std::string_view, const bundra::env::CopyStatus& status) {
        for (const std::int64_t begun : {mark->begun, std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::min(), std::int64_t{0}})
            (void)bundra::env::status_settled(status, begun);
    });
    return 0;
}
