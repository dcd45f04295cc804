#pragma once

#include "core/project/local_src_project.hpp"

#include <string>
#include <utility>

namespace bundra::resolve {

// An installed copy of a version an index lists, handed out beside that version's candidates
// before any of them is compared with it. The solver reads a version's files only for the
// version it keeps, so the comparison waits until it reaches one of them: a candidate compared
// then becomes the copy's `CachedIndexProject` when their canonical checksums agree, which claims
// the copy; the copy, offered last as it would be if no candidate matched, is withdrawn once one
// did. Shared by the candidates of the version and the copy; used on one thread.
class OpenPairing {
public:
    OpenPairing(std::string checksum, project::LocalSrcProject copy)
        : checksum_(std::move(checksum)), copy_(std::move(copy)) {}

    const std::string& checksum() const { return checksum_; }
    const project::LocalSrcProject& copy() const { return copy_; }
    bool claimed() const { return claimed_; }
    void claim() { claimed_ = true; }

private:
    std::string checksum_;
    project::LocalSrcProject copy_;
    bool claimed_ = false;
};

// The pairing a project still waits on, if any, and whether it waits as the installed copy or
// as a candidate of the copy's version.
struct PairingWait {
    const OpenPairing* pairing = nullptr;
    bool as_copy = false;
};

// Kinds that never pair wait on nothing.
template <class P>
PairingWait open_pairing_of(const P& project) {
    if constexpr (requires { project.open_pairing(); })
        return project.open_pairing();
    else
        return {};
}

// Compares a candidate that waits on a pairing, or decides a copy that does, and tells whether
// the project is still offered: only a copy that a candidate claimed is not. The candidates of a
// pairing are settled before its copy.
template <class P>
bool settle_pairing(P& project) {
    if constexpr (requires { project.settle_pairing(); })
        return project.settle_pairing();
    else
        return true;
}

} // namespace bundra::resolve
