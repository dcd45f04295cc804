/*
 * Feeds arbitrary bytes to the config TOML parser and discards its result.
 */
#include "core/config/config_toml.hpp"

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)bundra::config::parse_config_toml(std::string(quarve_fuzz::text_of(data, size)));
    return 0;
}
