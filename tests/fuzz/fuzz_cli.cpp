#include "cli/parser/parser.hpp"
#include "cli/tree/root/args.hpp"
#include "cli/tree/root/root_command.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// The input's NUL-separated words are the command line after the program name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bundra::cli::Command root = bundra::cli::build_cli_command();
    bundra::cli::Command command = root;
    auto matches = bundra::cli::parse_command_line(command, quarve_fuzz::words_of(quarve_fuzz::text_of(data, size)));
    if (matches)
        (void)bundra::cli::parse_cli_root_args(std::move(*matches));
    else
        (void)matches.error().render(false);
    return 0;
}
