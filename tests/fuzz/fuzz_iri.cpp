#include "platform/iri/iri.hpp"
#include "platform/iri/plain_ascii_iri.hpp"

#include "tests/fuzz/fuzz_input.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = quarve_fuzz::text_of(data, size);
    const auto parsed = platform::iri::Iri::parse(text);
    // The check that builds nothing agrees with the parse: the same answer, the same fault.
    const auto checked = platform::iri::Iri::check(text);
    if (parsed.has_value() != checked.has_value()) std::abort();
    if (!parsed && parsed.error().message() != checked.error().message()) std::abort();
    // The one-pass form accepts nothing the grammar refuses.
    if (platform::iri::is_plain_ascii_iri(text) && !parsed) std::abort();
    // The components, put back together, are the text itself.
    if (parsed) {
        std::string whole = std::string(parsed->scheme()) + ":";
        if (const auto authority = parsed->authority()) whole += "//" + std::string(*authority);
        whole += parsed->path();
        if (const auto query = parsed->query()) whole += "?" + std::string(*query);
        if (const auto fragment = parsed->fragment()) whole += "#" + std::string(*fragment);
        if (whole != parsed->as_str()) std::abort();
    }
    return 0;
}
