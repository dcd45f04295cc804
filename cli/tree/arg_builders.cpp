/*
 * Builds command-line arguments in which the id also gives the long option name, so code reading
 * the matches uses the id and the user types the hyphenated form.
 */
#include "cli/tree/arg_builders.hpp"

#include <algorithm>

namespace bundra::cli {

namespace {

Arg with_help(Arg arg, std::string help) {
    // An empty text leaves the argument's help unset rather than set to nothing.
    if (!help.empty()) arg.help(std::move(help));
    return arg;
}

} // namespace

// For example, `no_semver` becomes `no-semver`; an id without `_` is unchanged.
std::string long_name_of(std::string_view id) {
    std::string name(id);
    std::ranges::replace(name, '_', '-');
    return name;
}

Arg flag_arg(std::string id, std::string help) {
    // The id is copied here, not moved, because the long name is derived from it next.
    Arg arg(id);
    arg.long_name(long_name_of(id)).action(ArgAction::SetTrue);
    return with_help(std::move(arg), std::move(help));
}

Arg option_arg(std::string id, std::string help) {
    Arg arg(id);
    arg.long_name(long_name_of(id)).action(ArgAction::Set);
    return with_help(std::move(arg), std::move(help));
}

// Sets no long name, which is what leaves the argument positional.
Arg positional_arg(std::string id, std::string help) { return with_help(Arg(std::move(id)), std::move(help)); }

} // namespace bundra::cli
