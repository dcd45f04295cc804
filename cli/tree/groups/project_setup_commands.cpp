/*
 * Builds the definitions of the commands that create a project, change its usages or clone one.
 * `add`, `remove` and `clone` combine a locator helper, which declares how the project is named,
 * with the shared resolution options. `add` and `remove` also share the usage flags and differ in
 * the `UsageChange` value they pass. The ids used here have to match those the readers ask for,
 * and positional arguments depend on the order in which they are declared.
 */
#include "cli/tree/groups/project_setup_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/options/usage_change_flags.hpp"
#include "cli/tree/locators/add_locator_args.hpp"
#include "cli/tree/locators/clone_locator_args.hpp"
#include "cli/tree/options/project_source_options.hpp"
#include "cli/tree/options/resolution_option_args.hpp"

namespace bundra::cli {

namespace {

constexpr const char* version_constraint_help = "A constraint on the allowed versions of a used project.\n"
                                                "Assumes that the project being added uses Semantic Versioning.\n"
                                                "Its syntax is modelled on the version requirements of Cargo (Rust).\n"
                                                "Examples: `1.2.3`, `<2`, `>=3`. For details, see the user\n"
                                                "guide's `Project information and metadata` section";

} // namespace

Command init_command() {
    Command init("init");
    // The ids are listed by hand, so an argument added below has to be added to this list as well
    // to belong to the group.
    init.group(
        ArgGroup("Init").args({"path", "name", "publisher", "version", "no_semver", "license", "no_spdx"}).multiple());
    init.arg(positional_arg("path", "The path to use for the project. Defaults to current directory"));
    init.arg(option_arg("name", "The name of the project. Defaults to the directory name"));
    // Required because a project is identified by publisher and name together, and unlike the name
    // there is no directory to derive it from.
    init.arg(option_arg("publisher", "The publisher of the project. Should be the person/team/organization\n"
                                     "developing the project. It is (together with name) used\nto uniquely refer to "
                                     "a project by other projects when added as a\nusage (dependency)")
                 .required());
    init.arg(option_arg("version", "Set the version in SemVer 2.0 format. Defaults to `0.0.1`"));
    // Refused unless `version` is given too: the default `0.0.1` already conforms to SemVer, so
    // there would be nothing to relax.
    init.arg(flag_arg("no_semver", "Don't require version to conform to SemVer").requires_arg("version"));
    // `alias` accepts the other spelling without showing it in the help, whereas `visible_alias`
    // would list it.
    init.arg(option_arg("license", "Set the license in the form of an SPDX license identifier\nDefaults to omitting "
                                   "the license field")
                 .alias("licence"));
    init.arg(flag_arg("no_spdx", "Don't require license to be an SPDX expression").requires_arg("license"));
    return std::move(init.about("Create a new project"));
}

Command new_command() {
    Command command("new");
    command.group(ArgGroup("New").arg("args").multiple());
    // Words that start with a hyphen are taken as plain values, so `new --name demo` yields the
    // two words `--name` and `demo` instead of an unknown option error. That way the entry gets to
    // print its own message.
    command.arg(Arg("args").num_args(1, ValueRange::unbounded).allow_hyphen_values().trailing_var_arg());
    return std::move(command.hide());
}

Command add_command() {
    Command add("add");
    add.group(ArgGroup("Add").multiple());
    define_add_locator_args(add);
    // Declared after the locator, whose `iri` is the first positional. In `add acme/demo ">=3"`
    // the first word is therefore the project and the second the constraint.
    add.arg(positional_arg("version_constraint", version_constraint_help));
    define_usage_change_flags(add, UsageChange::Add);
    define_resolution_options(add);
    // Only `add` takes these, because a source has to be described when a usage is recorded, not
    // when it is removed.
    define_project_source_options(add);
    return std::move(add.about("Add usage to project information"));
}

Command remove_command() {
    Command remove("remove");
    remove.group(ArgGroup("Remove").multiple());
    define_remove_locator_args(remove);
    define_usage_change_flags(remove, UsageChange::Remove);
    define_resolution_options(remove);
    return std::move(remove.alias("rm").about("Remove usage from project information"));
}

Command clone_command() {
    Command clone("clone");
    clone.group(ArgGroup("Clone").multiple());
    define_clone_locator_args(clone);
    clone.arg(option_arg("target", "Path to clone the project into. If already exists, must\nbe an empty directory. "
                                   "Defaults to current directory")
                  .short_name('t')
                  .value_parser(path_parser()));
    // The short name is an upper-case `V` because the lower-case `v` belongs to the global
    // `verbose` flag.
    clone.arg(option_arg("version", "Version of the project to clone. Defaults to the latest\nversion according to "
                                    "SemVer 2.0; for `pkg:bundra` projects\npre-releases are ignored unless this "
                                    "names one")
                  .short_name('V'));
    clone.arg(flag_arg("no_deps", "Don't resolve or install dependencies"));
    define_resolution_options(clone);
    return std::move(clone.about("Clone a project to a specified directory.\nEquivalent to manually downloading, "
                                 "extracting the\nproject to the directory and running `bundra sync`"));
}

} // namespace bundra::cli
