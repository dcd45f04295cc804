/*
 * Translates globs into regular expressions. A pattern without an unescaped wildcard becomes a
 * plain string; otherwise it is cut at the last `/` before the wildcard into a literal base and a
 * body. The body is translated character by character and compiled in several anchorings, plus an
 * expression for the directories a walk may enter. Matching works on text with forward slashes.
 */
#include "modeler/common/glob.hpp"

#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <cstdlib>
#include <vector>

namespace quarve::common {
namespace {

using platform::regex::Regex;

// Closing brackets and braces count too, so `a]b` goes through the glob path and not the literal
// one.
bool is_wildcard(char c) { return c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}'; }

// Byte position of the first unescaped wildcard, if any.
std::optional<std::size_t> first_wildcard(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A backslash hides the next character, so `a\*b` has no wildcard and ends up as the
        // literal `a*b`.
        if (pattern[i] == '\\') {
            ++i;
            continue;
        }
        if (is_wildcard(pattern[i])) return i;
    }
    return std::nullopt;
}

// Characters that get a backslash in the expression. Glob operators are missing because `step`
// handles them first, and `-` is missing so that `[a-z]` stays a range.
bool escaped_in_regex(char32_t c) {
    switch (c) {
    case U'(':
    case U')':
    case U'+':
    case U'|':
    case U'^':
    case U'$':
    case U'.':
    case U'&':
    case U'~':
    case U'#':
    case U' ':
    case U'\t':
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f': return true;
    default: return false;
    }
}

// Translates one glob part, character by character.
class BodyTranslator {
public:
    // Works on code points, so one `?` stands for one character and not for one byte of it.
    explicit BodyTranslator(std::string_view glob_part) {
        for (std::size_t pos = 0; pos < glob_part.size();)
            chars_.push_back(platform::text::next_code_point(glob_part, pos));
    }

    std::string run() {
        // `i_` is a member because the step helpers move it past characters they have consumed.
        // Output isn't reset, so an object serves one run.
        for (i_ = 0; i_ < chars_.size(); ++i_)
            step();
        return out_;
    }

private:
    enum class Group { Bracket, Brace };

    // Gives 0 beyond the end, which equals none of the characters looked for, so lookahead needs
    // no bounds check.
    char32_t at(std::size_t k) const { return k < chars_.size() ? chars_[k] : 0; }
    void emit(char32_t c) { platform::text::append_utf8(out_, c); }

    void step() {
        const char32_t c = chars_[i_];
        if (escape_) {
            out_ += '\\';
            emit(c);
            escape_ = false;
            return;
        }
        switch (c) {
        // Only remembered here; the next character writes the backslash. One at the very end of
        // the glob is therefore dropped.
        case U'\\': escape_ = true; return;
        case U'?': out_ += "[^/]"; return;
        case U'/':
            out_ += '/';
            // A star at the start of a segment must first match a character other than `.` or `/`,
            // which keeps hidden entries out. `star` does the same at the start of the glob.
            if (at(i_ + 1) == U'*') out_ += "[^./]";
            return;
        case U'*': star(); return;
        case U'[': open_bracket(); return;
        case U']': close(Group::Bracket, "]", "\\]"); return;
        case U'{': open_brace(); return;
        case U'}': close(Group::Brace, ")", "\\}"); return;
        case U',':
            // Separates alternatives only directly inside braces: `{a,b}` becomes `(a|b)`, while
            // `a,b` keeps its comma.
            out_ += (!groups_.empty() && groups_.back() == Group::Brace && !odd_backslashes_before(i_)) ? "|" : ",";
            return;
        default:
            if (escaped_in_regex(c)) out_ += '\\';
            emit(c);
        }
    }

    void star() {
        if (at(i_ + 1) != U'*') {
            if (i_ == 0) out_ += "[^./]";
            out_ += "[^/]*";
            if (i_ + 1 == chars_.size()) out_ += "/?";
            return;
        }
        const bool at_start = i_ == 0;
        const bool at_end = i_ + 2 == chars_.size();
        ++i_; // the second star
        if (at_start && at_end) {
            out_ += "[^./][^/]*/?";
        } else if (at_end) {
            out_ += "[^/]*/?";
        } else {
            out_ += '(';
            if (at_start) out_ += "[^./]";
            out_ += "[^/]*(/[^./][^/]*)*";
            // The slash is consumed into the optional group; left to `step`, it would be demanded
            // even when the group matches nothing.
            if (at(i_ + 1) == U'/') {
                ++i_;
                out_ += "/?";
            }
            out_ += ")?";
        }
    }

    void open_bracket() {
        const bool negated = at(i_ + 1) == U'!' || at(i_ + 1) == U'^';
        // The first member may be a literal `]`, so the search for the closing one starts behind
        // it. `[]a]` becomes `[\]a]`, and `[!a]` becomes `[^a]`.
        if (!closing_bracket_follows(negated ? i_ + 3 : i_ + 2)) {
            out_ += "\\[";
            return;
        }
        out_ += '[';
        if (negated) {
            out_ += '^';
            ++i_;
        }
        if (at(i_ + 1) == U']') {
            out_ += "\\]";
            ++i_;
        }
        groups_.push_back(Group::Bracket);
    }

    void open_brace() {
        // An unmatched brace is taken literally, since an unclosed group would make the whole
        // expression invalid.
        if (!matching_brace_follows()) {
            out_ += "\\{";
            return;
        }
        out_ += '(';
        groups_.push_back(Group::Brace);
    }

    void close(Group group, const char* closing, const char* literal) {
        // Only the innermost open group can be closed; any other closing character is literal,
        // such as `}` inside brackets.
        if (!groups_.empty() && groups_.back() == group) {
            out_ += closing;
            groups_.pop_back();
        } else {
            out_ += literal;
        }
    }

    bool closing_bracket_follows(std::size_t from) const {
        for (std::size_t k = from; k < chars_.size(); ++k) {
            if (chars_[k] == U'\\')
                ++k;
            else if (chars_[k] == U']')
                return true;
        }
        return false;
    }

    bool matching_brace_follows() const {
        int depth = 0;
        for (std::size_t k = i_; k < chars_.size(); ++k) {
            if (chars_[k] == U'\\')
                ++k;
            else if (chars_[k] == U'{')
                ++depth;
            else if (chars_[k] == U'}' && --depth == 0)
                return true;
        }
        return false;
    }

    bool odd_backslashes_before(std::size_t k) const {
        std::size_t count = 0;
        while (k > count && chars_[k - count - 1] == U'\\')
            ++count;
        return count % 2 == 1;
    }

    std::vector<char32_t> chars_;
    std::size_t i_ = 0;
    bool escape_ = false;
    // Groups still open, innermost last.
    std::vector<Group> groups_;
    std::string out_;
};

// True for a separator slash. One in front of `]` is the end of a class such as `[^/]`, and one
// behind an odd number of backslashes is escaped.
bool slash_starts_cut(std::string_view text, std::size_t k) {
    if (text[k] != '/' || (k + 1 < text.size() && text[k + 1] == ']')) return false;
    std::size_t backslashes = 0;
    while (k > backslashes && text[k - backslashes - 1] == '\\')
        ++backslashes;
    return backslashes % 2 == 0;
}

// The text of the expression that accepts the directories a walk may enter, if any.
std::optional<std::string> directory_expression_text(std::string_view body) {
    std::string_view text = body;
    // The optional trailing slash separates nothing and must not be picked as the last separator.
    if (text.ends_with("/?")) text.remove_suffix(2);
    std::optional<std::size_t> last;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '/' && !(k + 1 < text.size() && text[k + 1] == ']')) last = k;
    }
    // Without a separator, matches lie directly below the start, so no directory needs entering.
    if (!last || *last == 0) return std::nullopt;
    std::size_t end = *last;
    if (text.substr(end, 4) == "/?)?") end += 4;
    const std::string_view prefix = text.substr(0, end);
    std::string expression;
    std::size_t piece_start = 0;
    for (std::size_t k = 1; k <= prefix.size(); ++k) {
        if (k == prefix.size() || slash_starts_cut(prefix, k)) {
            expression += "(" + std::string(prefix.substr(piece_start, k - piece_start)) + "|$)";
            piece_start = k;
        }
    }
    return expression;
}

std::expected<Regex, GlobError> compile(std::string_view pattern, const std::string& expression) {
    auto regex = Regex::compile("(?s)" + expression);
    // The error carries the glob as written, not the expression built from it.
    if (!regex) return std::unexpected(GlobError{std::string(pattern), regex.error()});
    return std::move(*regex);
}

std::expected<CompiledGlob, GlobError> compile_glob(std::string_view pattern, std::size_t wildcard) {
    // `m/a*.x` splits into the base `m/` and the part `a*.x`, whose body is `a[^/]*\.x`.
    const std::size_t slash = pattern.substr(0, wildcard).rfind('/');
    const std::size_t base_end = slash == std::string_view::npos ? 0 : slash + 1;
    CompiledGlob glob;
    glob.pattern = std::string(pattern);
    glob.base = expand_home_tilde(pattern.substr(0, base_end));
    glob.body = translate_glob_body(pattern.substr(base_end));
    if (!glob.body.empty()) {
        for (auto [slot, text] : {std::pair{&glob.whole, "^(?:" + glob.body + ")$"},
                                  std::pair{&glob.start_anchored, "^(?:" + glob.body + ")"},
                                  std::pair{&glob.unanchored, "(?:" + glob.body + ")"}}) {
            auto regex = compile(pattern, text);
            if (!regex) return std::unexpected(regex.error());
            slot->emplace(std::move(*regex));
        }
    }
    if (auto directory = directory_expression_text(glob.body)) {
        auto regex = compile(pattern, "^(?:" + *directory + ")$");
        if (!regex) return std::unexpected(regex.error());
        glob.directory.emplace(std::move(*regex));
    }
    return glob;
}

std::optional<std::string> usable_env(const char* name) {
    const char* value = std::getenv(name);
    // A value that isn't valid UTF-8 counts as unset.
    if (value == nullptr || !platform::text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

} // namespace

std::string translate_glob_body(std::string_view glob_part) { return BodyTranslator(glob_part).run(); }

std::string expand_home_tilde(std::string_view text) {
    std::string out;
    if (text.starts_with('~')) {
        auto home = usable_env("HOME");
        if (!home) home = usable_env("USERPROFILE");
        if (home) {
            // Done before appending, because the loop that strips backslashes below only sees the
            // rest of the pattern.
            for (char& c : *home)
                c = c == '\\' ? '/' : c;
            out += *home;
        }
        text.remove_prefix(1);
    } else if (text.starts_with("./")) {
        text.remove_prefix(2);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 < text.size() && text[i + 1] == '\\') ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::expected<GlobPattern, GlobError> glob_to_regex(std::string_view pattern) {
    const auto wildcard = first_wildcard(pattern);
    if (!wildcard) return GlobPattern(expand_home_tilde(pattern));
    auto glob = compile_glob(pattern, *wildcard);
    if (!glob) return std::unexpected(glob.error());
    return GlobPattern(std::move(*glob));
}

std::string path_match_text(std::string_view path) {
    std::string text = platform::text::to_utf8_lossy(path);
    for (char& c : text)
        c = c == '\\' ? '/' : c;
    return text;
}

// Compares the path relative to `walk_root` with the body alone; `glob.base` isn't consulted, so
// the walk must start where the base points. For a directory the answer means that it may be
// entered, not that it is a result.
bool glob_entry_matches(const CompiledGlob& glob, std::string_view walk_root, std::string_view entry_path,
                        bool is_directory) {
    const auto relative = platform::fs::strip_prefix(entry_path, walk_root);
    if (!relative) return false;
    const std::string text = path_match_text(*relative);
    if (is_directory) return glob.directory && glob.directory->is_match(text);
    return glob.whole && glob.whole->is_match(text);
}

} // namespace quarve::common
