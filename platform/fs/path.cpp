/*
 * Splits and compares paths purely as text, without touching the disk, so `..` is kept and never
 * resolved. Comparison, prefix tests and parent all work on the list that components builds, which
 * makes `a//b/` and `a/b` equal; file_name scans from the end instead and builds no list. Views
 * returned here point into the caller's string and last only as long as it does.
 */
#include "platform/fs/path.hpp"

#include <algorithm>

namespace platform::fs {

// `/a//./b/` gives the root, `a` and `b`, while `./a` gives `.` and `a`.
std::vector<Component> components(std::string_view path) {
    std::vector<Component> out;
    std::size_t pos = 0;
    if (!path.empty() && path.front() == '/') {
        out.push_back({Component::Kind::RootDir, path.substr(0, 1)});
        pos = 1;
    }
    bool first = out.empty();
    // The end is clipped to the size when no separator is left, so the next position is one past
    // the size and stops the loop. A trailing `/` brings one last empty part, which is dropped.
    while (pos <= path.size()) {
        const std::size_t end = std::min(path.find('/', pos), path.size());
        const std::string_view part = path.substr(pos, end - pos);
        if (part == "..") {
            out.push_back({Component::Kind::ParentDir, part});
        } else if (part == ".") {
            if (first) out.push_back({Component::Kind::CurDir, part});
        } else if (!part.empty()) {
            out.push_back({Component::Kind::Normal, part});
        }
        first = false;
        pos = end + 1;
    }
    return out;
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string join(std::string_view base, std::string_view tail) {
    // An empty base adds no separator: joining it with `f` gives `f`, not `/f`.
    if (is_absolute(tail) || base.empty()) return std::string(tail);
    std::string out(base);
    if (out.back() != '/') out += '/';
    out += tail;
    return out;
}

namespace {

// The byte range of `path` up to (not including) its last component, with trailing
// separators and `.` components trimmed off.
std::optional<std::string_view> before_last(std::string_view path) {
    const auto parts = components(path);
    if (parts.empty()) return std::nullopt;
    const Component& last = parts.back();
    if (last.kind == Component::Kind::RootDir) return std::nullopt;
    // A lone relative component has an empty parent, which callers can tell from no parent at all.
    if (parts.size() == 1) return std::string_view{};
    // The subtraction is valid because each component's text is a view into `path` itself.
    const std::size_t cut = static_cast<std::size_t>(last.text.data() - path.data());
    std::string_view head = path.substr(0, cut);
    // Strip the separators (and dropped `.` parts) between the parent and the last part.
    const auto& prev = parts[parts.size() - 2];
    const std::size_t prev_end = static_cast<std::size_t>(prev.text.data() - path.data()) + prev.text.size();
    // For `a/./b/` the head is `a/./` and the previous part ends at 1, leaving `a`; for `/b` the
    // root itself is kept.
    return head.substr(0, std::max<std::size_t>(prev_end, prev.kind == Component::Kind::RootDir ? 1 : 0));
}

} // namespace

std::optional<std::string_view> parent(std::string_view path) { return before_last(path); }

std::optional<std::string_view> file_name(std::string_view path) {
    // The last component, found from the end in place: trailing `/` and inner `.` go by; a `.`
    // that begins a relative path, a `..`, the root or nothing at all is no name.
    for (;;) {
        while (!path.empty() && path.back() == '/')
            path.remove_suffix(1);
        const std::size_t slash = path.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (last.empty() || last == "..") return std::nullopt;
        if (last != ".") return last;
        if (slash == std::string_view::npos) return std::nullopt;
        // For `a/b/.` this drops the final `.` and the next round returns `b`.
        path = path.substr(0, slash);
    }
}

std::optional<std::string_view> extension(std::string_view path) {
    const auto name = file_name(path);
    if (!name || *name == "..") return std::nullopt;
    const std::size_t dot = name->rfind('.');
    // A dot in front belongs to the name, so `.profile` has no extension; `a.tar.gz` gives `gz`,
    // and `a.` gives an empty one.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

std::optional<std::string_view> file_stem(std::string_view path) {
    const auto name = file_name(path);
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name->substr(0, dot);
}

std::strong_ordering compare_paths(std::string_view a, std::string_view b) {
    const auto ca = components(a);
    const auto cb = components(b);
    const std::size_t n = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A difference in kind decides before the text does, so absolute paths sort ahead of
        // relative ones.
        if (ca[i].kind != cb[i].kind) return ca[i].kind <=> cb[i].kind;
        // string_view compares through char_traits<char>, which orders as unsigned char.
        const int c = ca[i].text.compare(cb[i].text);
        if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // When one path is a prefix of the other, the shorter comes first. Going by components puts
    // `a/b` before `a-b`, which a plain byte comparison would reverse.
    return ca.size() <=> cb.size();
}

bool paths_equal(std::string_view a, std::string_view b) { return compare_paths(a, b) == 0; }

bool starts_with(std::string_view path, std::string_view base) {
    const auto cp = components(path);
    const auto cb = components(base);
    // The size test must come first, since equal reads as many components from `path` as `base`
    // has. Whole names are compared, so `/ab` does not start with `/a`, and an empty base is a
    // prefix of every path.
    return cb.size() <= cp.size() && std::equal(cb.begin(), cb.end(), cp.begin());
}

std::optional<std::string> strip_prefix(std::string_view path, std::string_view base) {
    const auto cp = components(path);
    const auto cb = components(base);
    if (cb.size() > cp.size() || !std::equal(cb.begin(), cb.end(), cp.begin())) return std::nullopt;
    std::string out;
    // Equal paths leave an empty string, distinct from the null result for a base that is no
    // prefix.
    for (std::size_t i = cb.size(); i < cp.size(); ++i) {
        if (!out.empty()) out += '/';
        out += cp[i].text;
    }
    return out;
}

} // namespace platform::fs
