#include "platform/iri/git_url.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// A displayed git URL never carries a password: read again, it has none but the placeholder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto url = platform::iri::parse_git_url(quarve_fuzz::text_of(data, size));
    if (!url) return 0;
    (void)url->transport_text();
    (void)url->credentials();
    auto shown = platform::iri::parse_git_url(url->display());
    if (shown && shown->password && *shown->password != "<redacted>") __builtin_trap();
    return 0;
}
