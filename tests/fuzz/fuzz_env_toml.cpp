#include "core/env/env_toml_reader.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/generated_env_toml.hpp"

#include "platform/error/error.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(quarve_fuzz::text_of(data, size));
    auto read = bundra::env::parse_env_toml(text);
    // A text in the written layout is read without a document; a comment line at its end sends the
    // same content through the full reader, which must agree.
    if (bundra::env::read_generated_env_toml(text)) {
        auto full = bundra::env::parse_env_toml(text + "# read in full\n");
        const bool same =
            read && full ? *read == *full
                         : !read && !full &&
                               platform::format_error_chain(read.error()) == platform::format_error_chain(full.error());
        if (!same) __builtin_trap();
    }
    // A text the reader hands back is exactly the writer's text of what it read: a sync that
    // changed nothing trusts it in place of comparing the file with the manifest.
    if (auto kept = bundra::env::read_env_toml(text); kept && !kept->written_text.empty()) {
        if (kept->written_text != text || bundra::env::write_env_toml(kept->manifest) != text) __builtin_trap();
        if (!read || *read != kept->manifest) __builtin_trap();
    }
    return 0;
}
