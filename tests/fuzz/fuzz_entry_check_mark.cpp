#include "core/env/entry_check_mark.hpp"

#include "tests/fuzz/fuzz_input.hpp"

#include <ctime>

// A mark is read back only where it is exactly the text the writer makes of what was read; what
// it holds is judged without overflow, whatever the numbers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(quarve_fuzz::text_of(data, size));
    const auto mark = bundra::env::parse_entry_check_mark(text);
    if (!mark) return 0;
    if (bundra::env::format_entry_check_mark(*mark) != text) __builtin_trap();
    const bundra::env::ClockReading now{1'765'900'000'000'000'000, 1'765'000'000'000'000'000, mark->boot};
    for (const auto& [earlier, later] : {std::pair{*mark, now}, std::pair{now, *mark}, std::pair{*mark, *mark}})
        if (const auto in_force = bundra::env::mark_in_force(earlier, later))
            (void)bundra::env::time_predates({static_cast<std::time_t>(mark->offset), 0}, *in_force);
    return 0;
}
