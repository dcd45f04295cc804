#include "platform/text/control_escape.hpp"
#include "platform/zip/zip_reader.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// Opens the input as an archive and reads every entry, each within a small bound. An archive that
// opens names no entry with a control character, and a reader made for another thread reads
// every entry as the first one did (bytes or refusal), whichever reads first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quarve_fuzz::InputFile file;
    auto zip = platform::zip::ZipReader::open(file.write(quarve_fuzz::text_of(data, size)));
    if (!zip) return 0;
    auto other = zip->reader_for_another_thread();
    if (!other) return 0;
    for (std::size_t i = 0; i < zip->size(); ++i) {
        auto entry = zip->entry(i);
        if (!entry) continue;
        if (platform::text::has_control_character(entry->name)) __builtin_trap();
        (void)zip->find(entry->name);
        // The second reader goes first on odd entries: neither may depend on the other's state.
        auto theirs = i % 2 ? other->read_to_string(i, 1 << 20) : decltype(other->read_to_string(i)){};
        const auto ours = zip->read_to_string(i, 1 << 20);
        if (i % 2 == 0) theirs = other->read_to_string(i, 1 << 20);
        if (ours.has_value() != theirs.has_value() || (ours && *ours != *theirs) ||
            (!ours && ours.error().message() != theirs.error().message()))
            __builtin_trap();
        (void)zip->data_offset(i);
    }
    return 0;
}
