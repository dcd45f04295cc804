/*
 * Declares and reads the directory or KPAR archive that `experimental add` takes as its project.
 * The two paths have separate ids, so the kind of source is known from the option used and need
 * not be found by inspecting the path.
 */
#include "cli/tree/locators/exp_add_locator_args.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"

namespace bundra::cli {

Command& define_exp_add_locator_args(Command& command) {
    // Without `multiple` the two exclude each other, and `required` rules out giving neither.
    command.group(ArgGroup("ExpAddProjectLocatorArgs").args({"dir", "kpar_path"}).required());
    command.arg(option_arg("dir", "Add a project from a given directory path. Path can be relative\nor absolute")
                    .value_parser(path_parser()));
    command.arg(option_arg("kpar_path", "Add a project from a KPAR at a given path. Path can be relative\nor absolute")
                    .value_parser(path_parser()));
    return command;
}

std::expected<ExpAddProjectLocatorArgs, ParseError> parse_exp_add_locator_args(Matches& matches) {
    MatchesReader read(matches);
    ExpAddProjectLocatorArgs locator{
        .dir = read.one<std::filesystem::path>("dir"),
        .kpar_path = read.one<std::filesystem::path>("kpar_path"),
    };
    return read.finish(std::move(locator));
}

} // namespace bundra::cli
