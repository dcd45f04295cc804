#include "core/symbols/symbol_index.hpp"
#include "core/symbols/sysml_lexer.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// The lexer's results cover the text without gap or overlap; both symbol extractors finish.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quarve_fuzz::text_of(data, size);
    bundra::symbols::Lexer lexer(text);
    std::size_t covered = 0;
    while (lexer.next_token()) {
        if (lexer.start() != covered || lexer.end() <= lexer.start()) __builtin_trap();
        covered = lexer.end();
    }
    if (covered != text.size()) __builtin_trap();
    (void)bundra::symbols::index_sysml_symbols(text);
    (void)bundra::symbols::index_kerml_symbols(text);
    return 0;
}
