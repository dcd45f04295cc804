#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"

#include "platform/text/control_escape.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// `.project.json` and `.meta.json` as any project kind reads them; a metadata record that reads
// never names a source path with a control character (index values, checksum keys).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quarve_fuzz::text_of(data, size);
    (void)bundra::model::decode_project_info(text);
    auto meta = bundra::model::decode_project_metadata(text);
    if (!meta) return 0;
    for (const auto& [symbol, path] : meta->index)
        if (platform::text::has_control_character(path)) __builtin_trap();
    if (meta->checksum) {
        for (const auto& [path, checksum] : *meta->checksum)
            if (platform::text::has_control_character(path)) __builtin_trap();
    }
    return 0;
}
