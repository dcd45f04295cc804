/*
 * Parses the input as a license expression and, if that succeeds, asks for its license names.
 */
#include "platform/spdx/expression.hpp"

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto expression = platform::spdx::Expression::parse(quarve_fuzz::text_of(data, size));
    if (expression) (void)expression->license_names();
    return 0;
}
