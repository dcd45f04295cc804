/*
 * Turns source patterns into file paths. A pattern is tried as an existing path first and read as
 * a glob only when that fails; what it names is appended to one list shared by all patterns of the
 * call. A failure ends the collection, except that an include entry naming nothing goes into the
 * caller's `missing` list. The result may hold repeats and unwanted files until the exclusion and
 * sorting steps have run on it. The remaining functions join or canonicalize single paths.
 */
#include "modeler/common/model_sources.hpp"

#include "modeler/common/exclude_set.hpp"
#include "modeler/common/glob.hpp"
#include "modeler/common/model_source_walk.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace quarve::common {
namespace {

using SourceKind = ModelSourceError::Kind;
using Files = std::vector<std::string>;

// An existing path: a file is taken whatever its extension, a directory is walked.
std::expected<void, ModelSourceError> add_existing(const std::string& canonical, Files& files) {
    // A path whose metadata cannot be read adds nothing and is no error, just like one that is
    // neither a file nor a directory.
    auto meta = platform::fs::fs_metadata(canonical);
    if (!meta) return {};
    if (meta->is_file())
        files.push_back(canonical);
    else if (meta->is_dir())
        return collect_model_files_in_dir(canonical, files);
    return {};
}

// Decides whether a path that cannot be canonicalized stops the run. A positional pattern fails at
// once, and so does an include entry with an error other than NotFound, such as a denied
// permission. An include entry that is simply not there is recorded, and success is returned so
// that the next pattern is still tried.
std::expected<void, ModelSourceError> missing_source(const SourceOrigin& origin, std::string_view text,
                                                     const platform::IoError& error,
                                                     std::vector<MissingSource>& missing) {
    const std::string origin_text = origin.describe(text);
    if (!origin.is_positional() && error.kind() == platform::ErrorKind::NotFound) {
        missing.push_back({origin_text, error.to_string()});
        return {};
    }
    return std::unexpected(ModelSourceError(SourceKind::OriginCanonicalization, origin_text, error.to_string()));
}

std::expected<void, ModelSourceError> collect_pattern(const std::string& pattern, const SourceOrigin& origin,
                                                      std::vector<MissingSource>& missing, Files& files) {
    // The untranslated text goes first, so an existing file called `a[1].sysml` is taken as itself
    // and its brackets are not read as a glob. The error of this attempt is dropped, because the
    // text may still be a glob.
    if (auto canonical = platform::fs::fs_canonicalize_native(pattern)) return add_existing(*canonical, files);
    auto translated = glob_to_regex(pattern);
    if (!translated)
        return std::unexpected(ModelSourceError(SourceKind::InvalidGlob, pattern, translated.error().message));
    // The translation can yield a plain path instead of a compiled glob. That path has to exist,
    // since there is nothing to match against.
    if (const auto* literal = std::get_if<std::string>(&*translated)) {
        auto canonical = platform::fs::fs_canonicalize_native(*literal);
        if (!canonical) return missing_source(origin, *literal, canonical.error().error(), missing);
        return add_existing(*canonical, files);
    }
    const auto& glob = std::get<CompiledGlob>(*translated);
    // A glob without a fixed leading directory is walked from the current directory.
    const std::string root = glob.base.empty() ? "." : glob.base;
    auto canonical_root = platform::fs::fs_canonicalize_native(root);
    // Here the message names the root and not the whole pattern. A root that exists but holds no
    // match is no error and adds no files.
    if (!canonical_root) return missing_source(origin, root, canonical_root.error().error(), missing);
    return collect_glob_matches(glob, *canonical_root, files);
}

} // namespace

std::string SourceOrigin::describe(std::string_view pattern) const {
    switch (kind_) {
    case Kind::Positional: return fmt::format("positional pattern {}", pattern);
    case Kind::IncludeSetting:
        return fmt::format("`include` entry {} from --include / quarve.include setting", pattern);
    case Kind::ConfigFile: return fmt::format("`include` entry {} from {}", pattern, config_);
    }
    return {};
}

std::expected<Files, ModelSourceError> collect_source_patterns(const Files& patterns, const SourceOrigin& origin,
                                                               std::vector<MissingSource>& missing) {
    Files files;
    for (const auto& pattern : patterns) {
        // The first failure ends the loop, and the files gathered so far are dropped with it.
        if (auto collected = collect_pattern(pattern, origin, missing, files); !collected)
            return std::unexpected(collected.error());
    }
    return files;
}

std::expected<void, ModelSourceError> apply_exclude_patterns(const Files& patterns, Files& files) {
    if (patterns.empty()) return {};
    Files trimmed;
    for (std::string_view pattern : patterns) {
        // Brings a pattern to one spelling before compiling: `./build/` becomes `build`. One
        // leading `./` goes, but all trailing slashes do.
        if (pattern.size() > 1 && pattern.starts_with("./")) pattern.remove_prefix(2);
        while (pattern.ends_with('/'))
            pattern.remove_suffix(1);
        trimmed.emplace_back(pattern);
    }
    auto set = compile_exclude_set(trimmed);
    if (!set)
        return std::unexpected(ModelSourceError(SourceKind::InvalidGlob, set.error().pattern, set.error().message));
    // The patterns are matched against the text path_match_text derives from a file, while the
    // list keeps the path itself.
    std::erase_if(files, [&](const std::string& file) { return exclude_set_matches(*set, path_match_text(file)); });
    return {};
}

void sort_unique_paths(Files& files) {
    // std::unique drops only neighbours that are equal, so the sort has to come first and its
    // order must put equal paths side by side.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return platform::fs::compare_paths(a, b) < 0; });
    files.erase(std::unique(files.begin(), files.end(),
                            [](const auto& a, const auto& b) { return platform::fs::paths_equal(a, b); }),
                files.end());
}

std::string join_config_pattern(std::string_view base, std::string_view entry) {
    // An empty base is the current directory, not the root.
    if (entry.starts_with('/') || base.empty()) return std::string(entry);
    std::string joined(base);
    // A base that already ends in a slash, such as `/`, gets no second one.
    if (!joined.ends_with('/')) joined += '/';
    joined += entry;
    return joined;
}

std::expected<std::string, std::string> canonical_current_dir() {
    auto cwd = platform::fs::fs_current_dir();
    if (!cwd)
        return std::unexpected(fmt::format("failed to get current directory: {}", cwd.error().error().to_string()));
    auto canonical = platform::fs::fs_canonicalize_native(*cwd);
    if (!canonical)
        return std::unexpected(
            fmt::format("failed to canonicalize current directory: {}", canonical.error().error().to_string()));
    return std::move(*canonical);
}

// Resolves the parent directory and appends the last name unresolved, so a path that ends in a
// link still names the link and not its target.
std::expected<std::string, std::string> canonicalize_path_keep_last(std::string_view path) {
    const auto parent = platform::fs::parent(path);
    std::expected<std::string, std::string> base;
    // A bare file name has no parent text to canonicalize; it lies in the current directory.
    if (!parent || parent->empty()) {
        base = canonical_current_dir();
        if (!base) return base;
    } else {
        auto canonical = platform::fs::fs_canonicalize_native(*parent);
        if (!canonical)
            return std::unexpected(fmt::format("failed to canonicalize parent path `{}`: {}",
                                               platform::text::to_utf8_lossy(*parent),
                                               canonical.error().error().to_string()));
        base = std::move(*canonical);
    }
    // Checked after the parent is resolved, so a bad parent is reported before a missing file
    // name.
    const auto name = platform::fs::file_name(path);
    if (!name) return std::unexpected(fmt::format("path {} has no file name", platform::text::to_utf8_lossy(path)));
    return platform::fs::join(*base, *name);
}

} // namespace quarve::common
