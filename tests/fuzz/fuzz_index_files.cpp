/*
 * Runs one input through each index parser in turn and drops the results, so a refused text is a
 * normal outcome and no parser depends on another's success, except for the version checks.
 */
#include "core/index/index_endpoints.hpp"
#include "core/index/index_files.hpp"
#include "core/index/version_entries.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// `index.json`, `versions.json` (remote and local forms, then the version checks) and the
// discovery document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quarve_fuzz::text_of(data, size);
    (void)bundra::index::parse_index_json(text);
    (void)bundra::index::parse_local_index_json(text);
    (void)bundra::index::parse_local_versions_json(text);
    (void)bundra::index::parse_index_config_json(text);
    // The checks take over the parsed entries by move, and run only when the text reads as the
    // remote form.
    if (auto versions = bundra::index::parse_versions_json(text))
        (void)bundra::index::parse_version_entries("https://index.bundra.example/p/versions.json",
                                                   std::move(versions->versions));
    return 0;
}
