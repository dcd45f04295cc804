#pragma once

#include "core/project/local_src_project.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::resolve {

// The installed copies of a version an index lists, handed out beside that version's candidates
// before any of them is compared with them. The solver reads a version's files only for the
// versions it takes up, so the comparison waits until it takes one of them up: a candidate compared
// then becomes the `CachedIndexProject` of the copy whose canonical checksum it has, which claims
// that copy; each copy, offered last as it would be if no candidate matched, is withdrawn once one
// did. Every copy of the version is compared, as a stream that compares at once compares the
// candidate with every installed copy. Shared by the candidates of the version and its copies;
// used on one thread.
class OpenPairing {
public:
    struct Copy {
        std::string checksum;
        project::LocalSrcProject project;
        bool claimed = false;
    };

    // Adds a copy of the version and answers its slot.
    std::size_t add(std::string checksum, project::LocalSrcProject copy) {
        copies_.push_back(Copy{std::move(checksum), std::move(copy)});
        return copies_.size() - 1;
    }

    const std::vector<Copy>& copies() const { return copies_; }
    bool claimed(std::size_t slot) const { return copies_.at(slot).claimed; }
    // Whether a candidate has nothing left to be compared with.
    bool all_claimed() const { return std::ranges::all_of(copies_, &Copy::claimed); }

    // The copy not claimed yet whose canonical checksum is `checksum`, claimed now; null when none.
    const project::LocalSrcProject* claim(std::string_view checksum) {
        for (Copy& copy : copies_) {
            if (copy.claimed || copy.checksum != checksum) continue;
            copy.claimed = true;
            return &copy.project;
        }
        return nullptr;
    }

private:
    std::vector<Copy> copies_;
};

// An installed copy's place in the pairing of its version; no pairing while none was opened.
struct PairedCopy {
    std::shared_ptr<OpenPairing> pairing{};
    std::size_t slot = 0;
};

// The pairing a project still waits on, if any, and whether it waits as an installed copy or
// as a candidate of the copies' version.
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
// pairing are settled before its copies.
template <class P>
bool settle_pairing(P& project) {
    if constexpr (requires { project.settle_pairing(); })
        return project.settle_pairing();
    else
        return true;
}

} // namespace bundra::resolve
