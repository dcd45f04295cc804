/*
 * Makes empty locks and brings filled ones into canonical form. Canonicalizing works from the
 * inside out: the lists of each project are sorted before the projects, because the project order
 * compares exports and would otherwise depend on how they happened to be listed.
 */
#include "core/lock/lock.hpp"

#include "core/lock/lock_source_format.hpp"

#include <algorithm>

namespace bundra::lock {
namespace {

// Touches only A to Z and ignores the locale, so `AB3f` becomes `ab3f` and the bytes of other
// UTF-8 characters stay as they are.
void lower_ascii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Lists every source kind with no catch-all, so a new kind does not compile until someone decides
// whether it has a digest to lower.
struct DigestLowering {
    void operator()(Source::Editable&) const {}
    void operator()(Source::LocalSrc& s) const { lower_ascii(s.checksum); }
    void operator()(Source::LocalKpar& s) const { lower_ascii(s.kpar_digest); }
    void operator()(Source::RemoteKpar& s) const { lower_ascii(s.kpar_digest); }
    void operator()(Source::IndexKpar& s) const { lower_ascii(s.kpar_digest); }
    void operator()(Source::RemoteSrc& s) const { lower_ascii(s.checksum); }
    void operator()(Source::RemoteGit&) const {}
};

} // namespace

Lock new_lock() { return Lock{std::string(kLockVersion), {}}; }

std::weak_ordering lock_project_order(const Project& a, const Project& b) {
    // std::string compares as unsigned bytes, a prefix first, as the canonical order wants.
    if (auto c = a.name <=> b.name; c != 0) return c;
    if (auto c = a.exports <=> b.exports; c != 0) return c;
    if (auto c = a.identifiers <=> b.identifiers; c != 0) return c;
    return a.version <=> b.version;
}

Lock canonicalize_lock(Lock lock) {
    for (auto& project : lock.projects) {
        project.exports.sort();
        project.usages.sort();
        std::stable_sort(project.sources.begin(), project.sources.end(),
                         [](const Source& a, const Source& b) { return source_order(a, b) < 0; });
    }
    // Projects that compare equal can still differ in publisher, usages or sources; the stable
    // sort keeps those in their incoming order.
    std::stable_sort(lock.projects.begin(), lock.projects.end(),
                     [](const Project& a, const Project& b) { return lock_project_order(a, b) < 0; });
    // Digests are lowered only now, so the sorts above saw them as they were.
    for (auto& project : lock.projects)
        for (auto& source : project.sources)
            std::visit(DigestLowering{}, source.variant);
    return lock;
}

} // namespace bundra::lock
