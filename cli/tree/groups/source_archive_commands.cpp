/*
 * Builds the definitions of the commands that include or exclude source files and that build or
 * publish the KPAR archive. Paths go through `path_parser`, and choices such as the compression
 * through an enum parser, so values are typed before a reader takes them. Long or computed help
 * texts are kept apart from the builders. The groups name their members by id, and those ids have
 * to match the arguments declared below them.
 */
#include "cli/tree/groups/source_archive_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/site_addresses.hpp"
#include "cli/tree/values/index_location_text.hpp"
#include "cli/tree/values/value_choices.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

// One or more paths in one run; absent altogether is allowed.
Arg path_list(std::string id, std::string help) {
    // The minimum of one applies once the argument appears; as it is not required, leaving it out
    // is accepted and gives an empty list. The finished argument is moved out before the temporary
    // it was built on ends.
    return std::move(
        positional_arg(std::move(id), std::move(help)).num_args(1, ValueRange::unbounded).value_parser(path_parser()));
}

// The defaults described here are not declared on the argument, so `Build::path` stays empty when
// no path is given. For a project `demo` at version `1.2.3` outside a workspace, the text promises
// `<current-project>/output/demo-1.2.3.kpar`.
constexpr const char* build_path_help =
    "Path for the finished KPAR or KPARs. When building a\nworkspace, it is a path to the folder to write the KPARs "
    "to\n(default: `<current-workspace>/output`). When building a single\nproject, it is a path to the KPAR file to "
    "write (default\n`<current-workspace>/output/<project name>-<version>.kpar` or\n`<current-project>/output/"
    "<project name>-<version>.kpar` depending\non whether the current project belongs to a workspace or not).";

constexpr const char* allow_path_usage_help =
    "Allow usages of local paths (`file://`).\nWarning: using this makes the project not portable between "
    "different\ncomputers, as `file://` URL always contains an absolute path.\nFor multiple related projects, "
    "consider using a workspace instead";

// A function rather than a constant like the texts above, because the example address is filled in
// at run time from `index_site_url`.
std::string publish_index_help() {
    return fmt::format("Configured index URL to publish to (e.g. {})\nThe index must advertise a publish endpoint: "
                       "its\nbundra-index-config.json must set `api_root`",
                       index_site_url());
}

} // namespace

Command include_command() {
    Command include("include");
    // `multiple` lets the paths and both flags be used together in one run.
    include.group(ArgGroup("Include").args({"paths", "compute_checksum", "no_index_symbols"}).multiple());
    include.arg(path_list("paths", "File(s) to include in the project"));
    include.arg(flag_arg("compute_checksum", "Compute and add each file's (current) SHA256 checksum"));
    include.arg(flag_arg("no_index_symbols", "Do not detect and add top level symbols to index"));
    return std::move(include.about("Include model interchange files in project metadata. This can\nbe used multiple "
                                   "times for the same file to update its metadata,\nas the metadata will not be "
                                   "updated automatically"));
}

Command exclude_command() {
    Command exclude("exclude");
    exclude.group(ArgGroup("Exclude").arg("paths").multiple());
    // Uses the same list helper as `include`, so both commands accept paths in the same way.
    exclude.arg(path_list("paths", "File(s) to exclude from the project"));
    return std::move(exclude.about("Exclude model interchange file from project metadata"));
}

Command build_command() {
    Command build("build");
    build.group(ArgGroup("Build").args({"path", "compression", "allow_path_usage", "keep_index"}).multiple());
    build.arg(positional_arg("path", build_path_help).value_parser(path_parser()));
    // The default is given as text, in the form a user would type. Since a value is then stored
    // even when the option is absent, a reader can treat it as required.
    build.arg(option_arg("compression", "Method to compress the files in the KPAR")
                  .short_name('c')
                  .default_value(default_kpar_compression_text())
                  .value_parser(parse_cli_enum_value<KparCompression>()));
    // Local path usages are refused unless this flag is given, because they tie the archive to one
    // computer.
    build.arg(flag_arg("allow_path_usage", allow_path_usage_help).short_name('a'));
    build.arg(flag_arg("keep_index", "Don't update exported symbols index in the built KPAR metadata"));
    return std::move(build.about("Build a KerML Project Archive (KPAR). If executed in a workspace\noutside of a "
                                 "project, builds all projects in the workspace."));
}

Command publish_command() {
    Command publish("publish");
    publish.group(ArgGroup("Publish").args({"path", "index", "trusted_publishing"}).multiple());
    publish.arg(positional_arg("path", "Path to the KPAR file to publish. If not provided, will look\nfor a KPAR in "
                                       "the output directory with the current project's\nname and version")
                    .value_parser(path_parser()));
    // There is no fallback index: the user has to name the target, and so `Publish::index` can be
    // a plain value.
    publish.arg(
        option_arg("index", publish_index_help()).value_name("URL").value_parser(index_location_parser()).required());
    // The default is derived from the enum value instead of a literal, so a renamed choice carries
    // over. It has to stay equal to the initializer of `Publish::trusted_publishing`.
    publish.arg(option_arg("trusted_publishing", "How to use CI trusted publishing for acquiring publish credentials")
                    .value_name("MODE")
                    .default_value(value_text(TrustedPublishingMode::Auto))
                    .value_parser(parse_cli_enum_value<TrustedPublishingMode>()));
    return std::move(publish.about("Publish a KPAR to a bundra package index"));
}

} // namespace bundra::cli
