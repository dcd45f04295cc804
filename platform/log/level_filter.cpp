/*
 * Turns a comma-separated filter into a default level and a list of target directives, then lets
 * the longest matching directive decide for each record. Parsing reports no error: a directive
 * whose level is unknown is dropped and the rest still count. parse_level_filter also tells a bare
 * level from a bare target.
 */
#include "platform/log/level_filter.hpp"

#include <algorithm>
#include <cctype>

namespace platform::log {
namespace {

std::string_view trim(std::string_view s) {
    // The cast matters: std::isspace is undefined for a negative char, which a non-ASCII byte can
    // be.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool target_matches(std::string_view prefix, std::string_view target) {
    if (!target.starts_with(prefix)) return false;
    // Only whole segments match: "a::b" covers "a::b" and "a::b::c", but not "a::bc".
    return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

} // namespace

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
    std::string lower;
    for (const char c : trim(text))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "off") return LevelFilter::Off;
    if (lower == "error") return LevelFilter::Error;
    if (lower == "warn") return LevelFilter::Warn;
    if (lower == "info") return LevelFilter::Info;
    if (lower == "debug") return LevelFilter::Debug;
    if (lower == "trace") return LevelFilter::Trace;
    return std::nullopt;
}

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    // Reached only by a value outside the enum.
    return "TRACE";
}

TargetFilter TargetFilter::parse(std::string_view spec, LevelFilter default_level) {
    TargetFilter filter(default_level);
    while (!spec.empty()) {
        // Without a comma, find returns npos and the minimum makes the rest one directive; the
        // second minimum keeps remove_prefix from passing the end.
        const std::size_t comma = std::min(spec.find(','), spec.size());
        const std::string_view directive = trim(spec.substr(0, comma));
        spec.remove_prefix(std::min(comma + 1, spec.size()));
        if (directive.empty()) continue;
        const std::size_t eq = directive.find('=');
        if (eq == std::string_view::npos) {
            // A bare level sets the default, the last one winning; any other bare word is a target
            // let through in full. "info,net=off,db" gives default Info, net Off and db Trace.
            if (auto level = parse_level_filter(directive))
                filter.default_ = *level;
            else
                filter.directives_.push_back({std::string(directive), LevelFilter::Trace});
            continue;
        }
        if (auto level = parse_level_filter(directive.substr(eq + 1)))
            filter.directives_.push_back({std::string(trim(directive.substr(0, eq))), *level});
    }
    return filter;
}

bool TargetFilter::enabled(Level level, std::string_view target) const {
    const Directive* best = nullptr;
    for (const auto& d : directives_) {
        // Length decides, not position: with "a=info,a::b=off" a record at "a::b::c" meets Off.
        // Between equal targets the first one stays.
        if (target_matches(d.target, target) && (best == nullptr || d.target.size() > best->target.size())) best = &d;
    }
    return passes(level, best ? best->level : default_);
}

// LevelFilter's values rise with verbosity, so the maximum is an upper bound over all targets:
// "error,net=debug" gives Debug.
LevelFilter TargetFilter::most_verbose() const {
    LevelFilter most = default_;
    for (const auto& d : directives_)
        most = std::max(most, d.level);
    return most;
}

} // namespace platform::log
