#include "cli/tree/root/command_line_parse.hpp"

#include "cli/parser/parser.hpp"
#include "cli/tree/root/root_command.hpp"

namespace bundra::cli {

std::expected<Matches, ParseError> parse_cli_words(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        auto only = build_cli_command_with_only(word);
        if (!only) continue;
        auto matches = parse_command_line(*only, words);
        if (matches && matches->subcommand_name() && *matches->subcommand_name() == word) return matches;
        break;
    }
    Command root = build_cli_command();
    return parse_command_line(root, words);
}

} // namespace bundra::cli
