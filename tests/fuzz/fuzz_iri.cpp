#include "platform/iri/iri.hpp"
#include "platform/iri/plain_ascii_iri.hpp"

#include "tests/fuzz/fuzz_input.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = quarve_fuzz::text_of(data, size);
    const auto parsed = platform::iri::Iri::parse(text);
    // The check that builds nothing agrees with the parse: the same answer, the same fault.
    const auto checked = platform::iri::Iri::check(text);
    if (parsed.has_value() != checked.has_value()) std::abort();
    if (!parsed && parsed.error().message() != checked.error().message()) std::abort();
    // The one-pass form accepts nothing the grammar refuses.
    if (platform::iri::is_plain_ascii_iri(text) && !parsed) std::abort();
    return 0;
}
