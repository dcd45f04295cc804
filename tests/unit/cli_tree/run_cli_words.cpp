#include "run_cli_words.hpp"

#include "args_dump.hpp"
#include "cli/parser/parser.hpp"
#include "cli/tree/root/command_line_parse.hpp"
#include "cli/tree/root/root_command.hpp"

namespace bundra::cli::testing {

namespace {

Outcome refusal(const ParseError& error) { return {error.exit_code(), error.use_stderr(), error.render(false)}; }

} // namespace

Outcome run(const std::vector<std::string>& words) {
    auto matches = parse_cli_words(words);
    if (!matches) return refusal(matches.error());
    auto args = parse_cli_root_args(std::move(*matches));
    if (!args) {
        Command fresh = build_cli_command();
        return refusal(args.error().formatted_for(fresh));
    }
    return {0, false, dump(*args)};
}

} // namespace bundra::cli::testing
