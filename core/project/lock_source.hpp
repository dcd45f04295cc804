#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace bundra::project {

// One recorded place from which a locked project can be fetched again. The variants are in
// the order in which a reader tries them and in which the canonical form sorts them; fields are
// in the order of their keys. Paths and URLs are held as written; validation checks them.
// The record lives with the project kinds, which return it, so they need none of the lockfile
// code; the lockfile names it `lock::Source`.
struct Source {
    struct Editable {
        std::string editable;
        friend bool operator==(const Editable&, const Editable&) = default;
    };
    struct LocalSrc {
        std::string src_path;
        std::string checksum;
        friend bool operator==(const LocalSrc&, const LocalSrc&) = default;
    };
    struct LocalKpar {
        std::string kpar_path;
        std::uint64_t kpar_size = 0;
        std::string kpar_digest;
        friend bool operator==(const LocalKpar&, const LocalKpar&) = default;
    };
    struct RemoteKpar {
        std::string remote_kpar;
        std::uint64_t kpar_size = 0;
        std::string kpar_digest;
        friend bool operator==(const RemoteKpar&, const RemoteKpar&) = default;
    };
    struct IndexKpar {
        std::string index_kpar;
        std::uint64_t kpar_size = 0;
        std::string kpar_digest;
        friend bool operator==(const IndexKpar&, const IndexKpar&) = default;
    };
    struct RemoteSrc {
        std::string remote_src;
        std::string checksum;
        friend bool operator==(const RemoteSrc&, const RemoteSrc&) = default;
    };
    struct RemoteGit {
        std::string remote_git;
        friend bool operator==(const RemoteGit&, const RemoteGit&) = default;
    };

    using Variant = std::variant<Editable, LocalSrc, LocalKpar, RemoteKpar, IndexKpar, RemoteSrc, RemoteGit>;
    Variant variant;

    friend bool operator==(const Source&, const Source&) = default;
};

// What the lock computation lends to `lock_sources`: the roots found by discovery, absolute and
// canonical. Local kinds record their path relative to the first one present.
struct LockContext {
    std::optional<std::string> workspace_root{};
    std::optional<std::string> project_root{};
};

} // namespace bundra::project
