#include "platform/url/url.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// A serialised URL parses again to the same serialisation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto url = platform::url::Url::parse(quarve_fuzz::text_of(data, size));
    if (!url) return 0;
    const std::string href = url->href();
    auto again = platform::url::Url::parse(href);
    if (!again || again->href() != href) __builtin_trap();
    return 0;
}
