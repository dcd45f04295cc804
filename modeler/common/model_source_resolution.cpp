/*
 * Combines the caller's patterns with the configuration and resolves them to a final file list.
 * Settings are settled first: a configured list is used only where the caller's own is empty. Then
 * positional and include patterns are collected separately, filtered by the same excludes, checked
 * for missing includes, merged, sorted and freed of duplicates. Each step returns its error at
 * once, so the order of the steps decides which of several problems the caller sees.
 */
#include "modeler/common/model_source_resolution.hpp"

#include "modeler/common/quarve_config_loading.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/text/utf8.hpp"

namespace quarve::common {
namespace {

using SourceKind = ModelSourceError::Kind;

// Stands in for a file path in messages when the loaded configuration names no config file.
constexpr std::string_view user_wide_description =
    "a user-wide quarve.toml configuration (no project-level quarve.toml was found)";

// Failures to load a configuration get this same error kind, with the loader's message as the
// detail.
ModelSourceError canonicalization_failure(std::string_view path, std::string detail) {
    return ModelSourceError(SourceKind::PathCanonicalization, platform::text::to_utf8_lossy(path), std::move(detail));
}

std::expected<std::string, ModelSourceError> current_dir() {
    auto cwd = platform::fs::fs_current_dir();
    if (!cwd) return std::unexpected(canonicalization_failure(".", cwd.error().error().to_string()));
    return std::move(*cwd);
}

std::expected<std::optional<LoadedConfig>, ModelSourceError>
load_config(const std::optional<std::string>& config_path) {
    // An explicit path is loaded by itself; the current directory is neither needed nor searched
    // for a configuration.
    if (config_path) {
        auto loaded = load_explicit_config(*config_path);
        if (!loaded) return std::unexpected(canonicalization_failure(*config_path, loaded.error().message()));
        return std::move(*loaded);
    }
    auto cwd = current_dir();
    if (!cwd) return std::unexpected(std::move(cwd.error()));
    auto loaded = load_merged_config(*cwd);
    if (!loaded) return std::unexpected(canonicalization_failure("quarve.toml", loaded.error().message()));
    return std::move(*loaded);
}

// The text ends up in SourceOrigin::describe, after the word `from` in messages about include
// entries.
std::string describe_config(const LoadedConfig& loaded) {
    if (loaded.config_file) return platform::text::to_utf8_lossy(*loaded.config_file);
    return std::string(user_wide_description);
}

// Configured includes count from the project-level file's directory.
std::expected<void, ModelSourceError> take_configured_include(const LoadedConfig& loaded,
                                                              ResolvedSourceSettings& settings) {
    // Without a project directory the entries count from the current directory.
    std::string base;
    if (loaded.project_dir) {
        base = *loaded.project_dir;
    } else {
        auto cwd = current_dir();
        if (!cwd) return std::unexpected(std::move(cwd.error()));
        base = std::move(*cwd);
    }
    settings.include.clear();
    for (const auto& entry : *loaded.config.include)
        settings.include.push_back(join_config_pattern(base, entry));
    // The origin changes together with the list, so that a message about one of these entries
    // points to the configuration and not to the --include option.
    settings.include_origin = SourceOrigin::config_file(describe_config(loaded));
    return {};
}

} // namespace

std::expected<ResolvedSourceSettings, ModelSourceError>
resolve_model_source_with_config(const Patterns& patterns, const Patterns& include, const Patterns& exclude,
                                 const std::optional<std::string>& config_path) {
    auto loaded = load_config(config_path);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    // Starts from the caller's values, which stand unless the configuration replaces them below.
    ResolvedSourceSettings settings{patterns, include, SourceOrigin::include_setting(), exclude, std::nullopt};
    // Having no configuration at all is a normal case, and config_file then stays empty.
    if (!*loaded) return settings;

    const LoadedConfig& config = **loaded;
    // The caller's list wins as a whole and the two are never merged: with one include given by
    // the caller, the configured ones are all ignored.
    if (include.empty() && config.config.include) {
        if (auto taken = take_configured_include(config, settings); !taken) return std::unexpected(taken.error());
    }
    // Unlike the includes, configured excludes are copied as written and not joined to the project
    // directory.
    if (exclude.empty() && config.config.exclude) settings.exclude = *config.config.exclude;
    // Set even when neither list came from the configuration.
    settings.config_file = config.config_file;
    return settings;
}

std::expected<ResolvedModelFiles, ModelSourceError> resolve_model_files(const Patterns& patterns,
                                                                        const Patterns& include,
                                                                        const Patterns& exclude,
                                                                        const std::optional<std::string>& config_path) {
    auto settings = resolve_model_source_with_config(patterns, include, exclude, config_path);
    if (!settings) return std::unexpected(std::move(settings.error()));

    // Shared by both collections, but only the include pass can add to it, since a missing
    // positional pattern fails directly.
    std::vector<MissingSource> missing;
    auto positional = collect_source_patterns(settings->patterns, SourceOrigin::positional(), missing);
    if (!positional) return std::unexpected(std::move(positional.error()));
    auto included = collect_source_patterns(settings->include, settings->include_origin, missing);
    if (!included) return std::unexpected(std::move(included.error()));

    // Excludes apply to both lists, so they also remove a file that the caller named as a
    // positional pattern. This runs before the check for missing includes, so an invalid exclude
    // pattern is reported ahead of a missing include.
    for (auto* files : {&*positional, &*included})
        if (auto excluded = apply_exclude_patterns(settings->exclude, *files); !excluded)
            return std::unexpected(excluded.error());
    // Only the first missing entry is reported, in the order of the include list.
    if (!missing.empty())
        return std::unexpected(ModelSourceError(SourceKind::OriginCanonicalization, missing.front().origin_text,
                                                missing.front().error_message));

    positional->insert(positional->end(), std::make_move_iterator(included->begin()),
                       std::make_move_iterator(included->end()));
    // The lists can overlap: a file named both by a positional pattern and by an include is there
    // twice until this call.
    sort_unique_paths(*positional);
    return ResolvedModelFiles{std::move(*positional), std::move(settings->config_file)};
}

std::expected<std::vector<std::string>, ModelSourceError>
resolve_model_source_files(const Patterns& patterns, const Patterns& include, const Patterns& exclude,
                           const std::optional<std::string>& config_path) {
    auto resolved = resolve_model_files(patterns, include, exclude, config_path);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    // Passes on the files alone and drops the path of the configuration file.
    return std::move(resolved->files);
}

} // namespace quarve::common
