#include "cli/run/long_help.hpp"

#include "cli/parser/parser.hpp"
#include "cli/tree/root/args.hpp"
#include "cli/tree/root/root_command.hpp"

namespace bundra::cli {
namespace {

// The final path component of the program path, as a process names itself.
std::string program_name(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos && path.size() > 1)
        path.remove_prefix(slash + 1);
    return std::string(path);
}

} // namespace

std::optional<std::string> render_cli_long_help(const std::vector<std::string>& argv) {
    const std::string name = argv.empty() ? std::string("bundra") : program_name(argv.front());
    // The engine names usage lines after the root command, so the tree is built under the
    // program's name.
    Command root(name.empty() ? std::string("bundra") : name);
    define_cli_root_args(root);
    const std::vector<std::string> words(argv.empty() ? argv.end() : std::next(argv.begin()), argv.end());
    auto matches = parse_command_line(root, words);
    if (!matches) return matches.error().render(false);
    if (auto args = parse_cli_root_args(std::move(*matches)); !args) {
        Command fresh(root.name());
        define_cli_root_args(fresh);
        return args.error().formatted_for(fresh).render(false);
    }
    return std::nullopt;
}

} // namespace bundra::cli
