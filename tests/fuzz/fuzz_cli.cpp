#include "cli/parser/parser.hpp"
#include "cli/tree/root/args.hpp"
#include "cli/tree/root/command_line_parse.hpp"
#include "cli/tree/root/root_command.hpp"

#include "tests/fuzz/fuzz_input.hpp"

#include <string>

namespace {

// What a parse gave, as far as it tells the two parses apart: the refusal or display, or each
// level's command, its ids, their sources and the number of their values; then what the
// readers make of it.
std::string outcome_of(std::expected<bundra::cli::Matches, bundra::cli::ParseError> matches) {
    if (!matches) return "refused " + matches.error().render(false);
    std::string seen;
    for (const bundra::cli::Matches* level = &*matches; level; level = level->subcommand_matches()) {
        seen += "[" + level->subcommand_name().value_or("") + "]";
        for (const std::string& id : level->ids()) {
            const bundra::cli::MatchedArg* matched = level->find(id);
            seen += " " + id + ":" + std::to_string(static_cast<int>(matched->source));
            for (const auto& occurrence : matched->occurrences)
                seen += "," + std::to_string(occurrence.size());
        }
    }
    auto args = bundra::cli::parse_cli_root_args(std::move(*matches));
    return seen + (args ? " read" : " reader refused " + args.error().message());
}

} // namespace

// The input's NUL-separated words are the command line after the program name. The parse of a
// run (the tree of the one command named, where that is the whole tree's parse) must read as the
// whole tree does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bundra::cli::Command root = bundra::cli::build_cli_command();
    const auto words = quarve_fuzz::words_of(quarve_fuzz::text_of(data, size));
    bundra::cli::Command command = root;
    const std::string whole = outcome_of(bundra::cli::parse_command_line(command, words));
    if (outcome_of(bundra::cli::parse_cli_words(words)) != whole) __builtin_trap();
    return 0;
}
