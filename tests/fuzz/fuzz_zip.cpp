#include "platform/text/control_escape.hpp"
#include "platform/zip/zip_reader.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// Opens the input as an archive and reads every entry, each within a small bound. An archive that
// opens names no entry with a control character.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quarve_fuzz::InputFile file;
    auto zip = platform::zip::ZipReader::open(file.write(quarve_fuzz::text_of(data, size)));
    if (!zip) return 0;
    for (std::size_t i = 0; i < zip->size(); ++i) {
        auto entry = zip->entry(i);
        if (!entry) continue;
        if (platform::text::has_control_character(entry->name)) __builtin_trap();
        (void)zip->find(entry->name);
        (void)zip->read_to_string(i, 1 << 20);
        (void)zip->data_offset(i);
    }
    return 0;
}
