/*
 * Builds the hints that accompany index errors, as plain text with commands the user can run. The
 * functions share no state; those that tell the user to change the project end with the same
 * rebuild step, because an archive already built keeps its old project information.
 */
#include "core/operations/index/index_hints.hpp"

#include "core/operations/shell_quote.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

// Begins with a line break so that it can directly follow a command without becoming part of it.
constexpr std::string_view kThenRebuild = "\nand then rebuild the KPAR before adding it to the index";

} // namespace

// The path appears twice: plain in the sentence, and quoted in the command so that a path with
// spaces stays one argument.
std::string hint_create_index(std::string_view index_root) {
    return fmt::format("before adding packages, create a new index at `{}` with:\nbundra index init --index-root {}",
                       index_root, shell_single_quote(index_root));
}

std::string hint_fix_json() {
    return "either fix the JSON file to be valid or recreate the index\nfrom the same kpar archives";
}

std::string hint_drop_build_metadata(const platform::semver::Version& version) {
    // Works on a copy and clears only the build part, so a pre-release stays: `1.2.0-rc.1+5`
    // suggests `1.2.0-rc.1`.
    platform::semver::Version without = version;
    without.build.clear();
    return fmt::format("remove the build metadata by running in the original project:\nbundra info version --set {}{}",
                       without.to_string(), kThenRebuild);
}

// Only describes the rules; the check itself is `normalized_segment_is_valid`, so a change there
// has to be repeated in this text, in the name rules and in the combined list below.
std::string hint_publisher_rules() {
    return fmt::format("publisher has to follow the following rules:\n- between 3 and 50 ASCII characters long\n- "
                       "starts and ends with a letter or number\n- may contain single spaces or hyphens (`-`)\nset the "
                       "publisher that follows the above rules with:\n                bundra info publisher --set "
                       "<publisher>{}",
                       kThenRebuild);
}

std::string hint_name_rules() {
    return fmt::format("name has to follow the following rules:\n- between 3 and 50 ASCII characters long\n- starts "
                       "and ends with a letter or number\n- may contain single spaces, dots or hyphens (`-`)\nset the "
                       "name that follows the above rules with:\n                bundra info name --set <name>{}",
                       kThenRebuild);
}

// Has no rebuild step, since leaving out the IRI needs no change to the archive.
std::string hint_iri_not_needed() {
    return "no need to specify the IRI, as it will be derived from\nthe project publisher and name if both follow "
           "Bundra naming rules, which are:\n- between 3 and 50 ASCII characters long\n- starts and ends with a letter "
           "or number\n- may contain single spaces or hyphens (`-`); name can in addition contain dots";
}

std::string hint_set_publisher(std::string_view iri_publisher) {
    return fmt::format("set a project publisher with:\nbundra info publisher --set {}{}", iri_publisher, kThenRebuild);
}

std::string hint_set_any_publisher() {
    return fmt::format("set a project publisher with:\nbundra info publisher --set <publisher>{}", kThenRebuild);
}

// The path has to be absolute because the clone command runs in another, empty directory, where a
// relative path would point elsewhere.
std::string hint_rebuild_kpar(std::string_view absolute_kpar_path) {
    return fmt::format("to fix this, rebuild the kpar with bundra:\nif you have access to the original project, "
                       "run:\n                bundra build\nif not, clone and rebuild the project by running in an "
                       "empty directory:\n                bundra clone {}\nbundra build\nand then try adding the "
                       "built KPAR to the index",
                       shell_single_quote(absolute_kpar_path));
}

} // namespace bundra::operations
