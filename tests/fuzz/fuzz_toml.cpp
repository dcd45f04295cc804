/*
 * Parses the input as a TOML document and asks a successful parse for its root.
 */
#include "platform/toml/document.hpp"

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto document = platform::toml::Document::parse(std::string(quarve_fuzz::text_of(data, size)));
    if (document) (void)document->root();
    return 0;
}
