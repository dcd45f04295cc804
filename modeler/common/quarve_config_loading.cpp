/*
 * Collects the configuration files and folds them into one QuarveConfig: the user-wide candidates,
 * then the discovered project file, then its user sibling. The order of the merges is the
 * precedence, and `merged` is handed from step to step to carry the result so far. The first read
 * or parse error ends the load. An explicitly named file skips both discovery and merging.
 */
#include "modeler/common/quarve_config_loading.hpp"

#include "modeler/common/config_discovery.hpp"
#include "modeler/common/config_merge.hpp"
#include "platform/fs/path.hpp"

namespace quarve::common {
namespace {

// Merges the file into `merged` when it exists; tells whether it did.
std::expected<bool, ConfigError> merge_file_if_present(const std::string& path, QuarveConfig& merged) {
    auto read = read_config_file(path);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!*read) return false;
    merge_config(merged, std::move(**read));
    return true;
}

std::expected<LoadedConfig, ConfigError> merge_project_files(const std::string& found, QuarveConfig merged) {
    auto read = read_config_file(found);
    if (!read) return std::unexpected(std::move(read.error()));
    // Discovery has just returned this path, so absence here means the file went away in between;
    // skipping it would hide that.
    if (!*read) return std::unexpected(ConfigError(ConfigError::Kind::Disappeared, found));
    merge_config(merged, std::move(**read));

    std::string project_dir(platform::fs::parent(found).value_or(""));
    // Only a project file with the standard name brings in its sibling; one found under another
    // name stands alone.
    if (platform::fs::file_name(found) == project_config_name) {
        auto sibling = merge_file_if_present(platform::fs::join(project_dir, user_config_name), merged);
        if (!sibling) return std::unexpected(std::move(sibling.error()));
    }
    return LoadedConfig{std::move(merged), std::move(project_dir), found};
}

} // namespace

std::expected<std::optional<LoadedConfig>, ConfigError> load_merged_config(std::string_view start_dir) {
    QuarveConfig merged;
    bool loaded = false;
    for (const auto& candidate : user_config_candidates()) {
        auto merged_one = merge_file_if_present(candidate, merged);
        if (!merged_one) return std::unexpected(std::move(merged_one.error()));
        // A file that exists but sets nothing still counts, so the caller then gets a config with
        // no fields set instead of nothing.
        loaded = loaded || *merged_one;
    }
    const auto found = discover_project_config(start_dir);
    if (!found) {
        if (!loaded) return std::nullopt;
        return LoadedConfig{std::move(merged), std::nullopt, std::nullopt};
    }
    return merge_project_files(*found, std::move(merged));
}

std::expected<LoadedConfig, ConfigError> load_explicit_config(std::string_view path) {
    auto read = read_config_file(path);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!*read) return std::unexpected(ConfigError(ConfigError::Kind::NotFound, std::string(path)));
    return LoadedConfig{std::move(**read), std::nullopt, std::string(path)};
}

} // namespace quarve::common
