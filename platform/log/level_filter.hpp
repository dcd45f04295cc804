#pragma once

#include "platform/log/level.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

// A filter in the form "level" or "target=level,target2=level,…": the directive whose target
// is the longest prefix (by `::` segments) of a record's target decides; a bare level is the
// default for every other target.
class TargetFilter {
public:
    explicit TargetFilter(LevelFilter default_level = LevelFilter::Error) : default_(default_level) {}
    // Unknown directives are skipped, as a typo in an environment variable must not stop a run.
    static TargetFilter parse(std::string_view spec, LevelFilter default_level);

    bool enabled(Level level, std::string_view target) const;
    LevelFilter most_verbose() const;

private:
    struct Directive {
        std::string target;
        LevelFilter level;
    };
    LevelFilter default_;
    std::vector<Directive> directives_;
};

} // namespace platform::log
