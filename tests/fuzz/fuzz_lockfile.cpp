#include "core/lock/lockfile_reader.hpp"

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)bundra::lock::parse_lockfile(std::string(quarve_fuzz::text_of(data, size)));
    return 0;
}
