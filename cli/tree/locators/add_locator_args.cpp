/*
 * Declares and reads the arguments that name the project for `add` and `remove`. Both commands go
 * through one helper, which sets the ids, the parsers and the rule that one form must be chosen,
 * while the callers supply the group name and the help. Because the ids are the same and the two
 * records are one type, a single reader serves both. It relies on the command having been defined
 * here first.
 */
#include "cli/tree/locators/add_locator_args.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"

namespace bundra::cli {

namespace {

constexpr const char* add_path_help = "Path to the project to be added. Since every usage is identified by an\nIRI, "
                                      "`file://` URL will be used to refer to the project.";

// Appended to the long help of `add` alone; the short help leaves the notice out, and `remove`
// does not carry it.
constexpr const char* add_path_deprecation =
    "Deprecation notice: using this flag makes the project not portable\nbetween different computers, as `file://` "
    "URL always contains an\nabsolute path. `bundra experimental add --dir` records a relative path\nand, therefore, "
    "will replace this flag as soon as it gets stable.\nCurrently, this flag is still necessary when the usage is on "
    "another\ndrive (on Windows only) because this flag allows pointing to it, unlike\n`bundra experimental add`, "
    "which currently forbids absolute paths";

// `path` arrives partly built, so that a caller can set its own help, and gets its short name and
// parser here.
Command& define_locator(Command& command, std::string group_id, std::string iri_help, Arg path) {
    // Required and without `multiple`, so giving neither form or both is refused before the reader
    // runs.
    command.group(ArgGroup(std::move(group_id)).args({"iri", "path"}).required());
    // This parser also accepts the shorthand: `acme/demo` is stored as `pkg:bundra/acme/demo`, so
    // later code deals with IRIs only.
    command.arg(positional_arg("iri", std::move(iri_help)).value_parser(locator_iri_parser()));
    command.arg(path.short_name('p').value_parser(path_parser()));
    return command;
}

} // namespace

Command& define_add_locator_args(Command& command) {
    return define_locator(
        command, "AddProjectLocatorArgs",
        "IRI/URI/URL identifying the project to be used, or\n`<publisher>/<name>` shorthand for "
        "`pkg:bundra/<publisher>/<name>`.\nPaths must use `--path`",
        option_arg("path", add_path_help).long_help(std::string(add_path_help) + "\n\n" + add_path_deprecation));
}

Command& define_remove_locator_args(Command& command) {
    return define_locator(command, "RemoveProjectLocatorArgs",
                          "IRI identifying the project usage to be removed, or\n`<publisher>/<name>` shorthand for "
                          "`pkg:bundra/<publisher>/<name>`.\nPaths must use `--path`",
                          option_arg("path", "Path to the project to be removed from usages. Since every usage is\n"
                                             "identified by an IRI, the path will be transformed into a `file://` "
                                             "URL"));
}

std::expected<AddProjectLocatorArgs, ParseError> parse_add_locator_args(Matches& matches) {
    MatchesReader read(matches);
    AddProjectLocatorArgs locator{
        .iri = read.one<platform::iri::Iri>("iri"),
        .path = read.one<std::filesystem::path>("path"),
    };
    // If a take failed, the half-filled locator is dropped and the error is returned in its place.
    return read.finish(std::move(locator));
}

} // namespace bundra::cli
