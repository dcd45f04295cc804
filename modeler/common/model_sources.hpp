#pragma once

#include "modeler/common/model_source_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

// Where a pattern came from, for messages.
class SourceOrigin {
public:
    static SourceOrigin positional() { return SourceOrigin(Kind::Positional, {}); }
    static SourceOrigin include_setting() { return SourceOrigin(Kind::IncludeSetting, {}); }
    // `config_description`: the configuration file's path, or the user-wide description.
    static SourceOrigin config_file(std::string config_description) {
        return SourceOrigin(Kind::ConfigFile, std::move(config_description));
    }

    bool is_positional() const { return kind_ == Kind::Positional; }
    std::string describe(std::string_view pattern) const;

private:
    enum class Kind { Positional, IncludeSetting, ConfigFile };
    SourceOrigin(Kind kind, std::string config) : kind_(kind), config_(std::move(config)) {}
    Kind kind_;
    std::string config_;
};

// An include pattern that names nothing on disk.
struct MissingSource {
    std::string origin_text;
    std::string error_message;
};

// Files named by the patterns (unsorted, may repeat). Include patterns that name nothing are
// recorded in `missing` instead of failing.
std::expected<std::vector<std::string>, ModelSourceError>
collect_source_patterns(const std::vector<std::string>& patterns, const SourceOrigin& origin,
                        std::vector<MissingSource>& missing);

// Removes the files that an exclude pattern matches, keeping the order of the others.
std::expected<void, ModelSourceError> apply_exclude_patterns(const std::vector<std::string>& patterns,
                                                             std::vector<std::string>& files);

// Sorts by path components and drops duplicates.
void sort_unique_paths(std::vector<std::string>& files);

std::string join_config_pattern(std::string_view base, std::string_view entry);

// Every directory of the path resolved, the last component kept as written.
std::expected<std::string, std::string> canonicalize_path_keep_last(std::string_view path);
std::expected<std::string, std::string> canonical_current_dir();

} // namespace quarve::common
