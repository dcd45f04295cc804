#include "modeler/common/quarve_config.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// The configuration reader takes a path: the input is handed over as a file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quarve_fuzz::InputFile file;
    (void)quarve::common::read_config_file(file.write(quarve_fuzz::text_of(data, size)));
    return 0;
}
