#include "platform/iri/iri.hpp"

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)platform::iri::Iri::parse(quarve_fuzz::text_of(data, size));
    return 0;
}
