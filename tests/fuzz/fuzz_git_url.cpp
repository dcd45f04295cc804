#include "platform/iri/git_url.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// A displayed git URL never shows its password.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto url = platform::iri::parse_git_url(quarve_fuzz::text_of(data, size));
    if (!url) return 0;
    const std::string shown = url->display();
    (void)url->text_with_credentials();
    if (url->password && url->password->size() >= 4 && shown.find(*url->password) != std::string::npos)
        __builtin_trap();
    return 0;
}
