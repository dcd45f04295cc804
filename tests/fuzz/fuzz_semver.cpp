/*
 * Reads one input both as a version and as a requirement, and traps when a requirement's own text
 * does not parse back to that text.
 */
#include "platform/semver/version.hpp"
#include "platform/semver/version_req.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// Requirements and versions; a requirement's canonical display parses to the same display.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quarve_fuzz::text_of(data, size);
    auto version = platform::semver::Version::parse(text);
    auto requirement = platform::semver::VersionReq::parse(text);
    if (!requirement) return 0;
    const std::string shown = requirement->to_string();
    auto again = platform::semver::VersionReq::parse(shown);
    // Texts are compared, so the input's spelling may differ from `shown`.
    if (!again || again->to_string() != shown) __builtin_trap();
    if (version) (void)requirement->matches(*version);
    return 0;
}
