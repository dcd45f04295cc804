#include "core/env/env_toml_reader.hpp"

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)bundra::env::parse_env_toml(std::string(quarve_fuzz::text_of(data, size)));
    return 0;
}
