#include "core/lock/generated_lockfile.hpp"
#include "core/lock/lockfile_reader.hpp"

#include "platform/error/error.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(quarve_fuzz::text_of(data, size));
    auto read = bundra::lock::parse_lockfile(text);
    // A text in the written layout is read without a document; a comment line at its end sends the
    // same content through the full reader, which must agree.
    if (bundra::lock::read_generated_lockfile(text)) {
        auto full = bundra::lock::parse_lockfile(text + "# read in full\n");
        const bool same =
            read && full ? *read == *full
                         : !read && !full &&
                               platform::format_error_chain(read.error()) == platform::format_error_chain(full.error());
        if (!same) __builtin_trap();
    }
    return 0;
}
