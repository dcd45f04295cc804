/*
 * Decides whether a path is excluded. Patterns are first compiled into literals and globs, then a
 * path is tested against the literals and, if none fits, against the globs; one hit is enough and
 * an empty set matches nothing. Matches have to line up with `/` boundaries, so paths must already
 * use forward slashes.
 */
#include "modeler/common/exclude_set.hpp"

#include <cctype>

namespace quarve::common {
namespace {

bool starts_segment(std::string_view text, std::size_t pos) { return pos == 0 || text[pos - 1] == '/'; }

bool ends_segment(std::string_view text, std::size_t end) { return end == text.size() || text[end] == '/'; }

// A literal matches a run of whole path segments. Every occurrence is examined, so `b`
// matches `/p/ab/b/x.sysml` through its second occurrence.
bool literal_matches(std::string_view literal, std::string_view path) {
    for (std::size_t pos = path.find(literal); pos != std::string_view::npos; pos = path.find(literal, pos + 1)) {
        if (starts_segment(path, pos) && ends_segment(path, pos + literal.size())) return true;
    }
    return false;
}

bool is_drive_root(std::string_view base) {
    // The cast matters because `isalpha` is undefined for negative char values.
    return base.size() >= 3 && std::isalpha(static_cast<unsigned char>(base[0])) && base[1] == ':' &&
           (base[2] == '/' || base[2] == '\\');
}

bool glob_matches(const CompiledGlob& glob, std::string_view path) {
    if (path.empty()) return glob.unanchored && glob.unanchored->is_match("");
    std::string_view remainder = path;
    const platform::regex::Regex* expression = nullptr;
    // With a base, the expression must match right where the base ends; without one it may match
    // further along the path.
    if (!glob.base.empty()) {
        const auto stripped = strip_glob_base(glob.base, path);
        if (!stripped) return false;
        remainder = *stripped;
        if (remainder.starts_with('/')) remainder.remove_prefix(1);
        if (glob.start_anchored) expression = &*glob.start_anchored;
    } else if (glob.unanchored) {
        expression = &*glob.unanchored;
    }
    if (expression == nullptr) return false;
    const auto match = expression->find(remainder);
    if (!match) return false;
    // An expression that can match nothing would otherwise exclude any path that begins with `/`.
    if (match->start == 0 && match->end == 0 && !remainder.empty()) return false;
    // A trailing star translates to an optional slash that the match may swallow. `build*` on
    // `/p/build1/x` matches `build1/` and ends in front of `x`, which still counts as a segment
    // end.
    const bool ends_after_slash = match->end > 0 && remainder[match->end - 1] == '/';
    return starts_segment(remainder, match->start) && (ends_segment(remainder, match->end) || ends_after_slash);
}

} // namespace

std::optional<std::string_view> strip_glob_base(std::string_view base, std::string_view path) {
    if (path.starts_with(base)) return path.substr(base.size());
    // A rooted base can only be a prefix. An unrooted one may start at a later segment: `src/` in
    // `/p/src/a.sysml` leaves `a.sysml`.
    if (base.starts_with('/') || is_drive_root(base)) return std::nullopt;
    const std::size_t pos = path.find(base);
    if (pos == std::string_view::npos || !starts_segment(path, pos)) return std::nullopt;
    return path.substr(pos + base.size());
}

std::expected<ExcludeSet, GlobError> compile_exclude_set(const std::vector<std::string>& patterns) {
    ExcludeSet set;
    for (const auto& pattern : patterns) {
        auto compiled = glob_to_regex(pattern);
        // The first pattern that fails to compile discards the whole set.
        if (!compiled) return std::unexpected(compiled.error());
        if (auto* literal = std::get_if<std::string>(&*compiled)) {
            for (char& c : *literal)
                c = c == '\\' ? '/' : c;
            set.literals.push_back(std::move(*literal));
        } else {
            set.globs.push_back(std::move(std::get<CompiledGlob>(*compiled)));
        }
    }
    return set;
}

bool exclude_set_matches(const ExcludeSet& set, std::string_view path) {
    for (const auto& literal : set.literals) {
        if (literal_matches(literal, path)) return true;
    }
    for (const auto& glob : set.globs) {
        if (glob_matches(glob, path)) return true;
    }
    return false;
}

} // namespace quarve::common
