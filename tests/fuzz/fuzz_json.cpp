/*
 * Parses fuzzer bytes as JSON and traps when compact or pretty output fails to parse or parses to
 * another value; input that does not parse ends the run quietly.
 */
#include "platform/error/internal_error.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// Whatever parses must survive a round trip through both writers unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::json::parse(quarve_fuzz::text_of(data, size));
    if (!value) return 0;
    for (const std::string& written :
         {platform::json::to_compact_string(*value), platform::json::to_pretty_string(*value)}) {
        auto again = platform::json::parse(written);
        // `*again` may be read only after the parse is known to have succeeded.
        if (!again || !(*again == *value)) __builtin_trap();
    }
    return 0;
}
