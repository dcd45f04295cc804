#pragma once

#include "core/index/index_entry_project.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "core/project/local_project.hpp"
#include "core/project/local_src_project.hpp"
#include "core/resolve/dispatching_project.hpp"
#include "core/resolve/open_pairing.hpp"
#include "core/resolve/remote_resolved_project.hpp"
#include "core/resolve/resolved_project_error.hpp"
#include "core/resolve/resolved_source_reader.hpp"

#include <memory>
#include <variant>

namespace bundra::resolve {

namespace resolved_kind {
struct FileProject {
    using Failure = ResolvedProjectError::FileProject;
    project::LocalProject project;
    const project::LocalProject& reader() const { return project; }
};
struct RemoteProject {
    using Failure = ResolvedProjectError::RemoteProject;
    RemoteResolvedProject project;
    const RemoteResolvedProject& reader() const { return project; }
};
// One version of a project in a package index, read on the runtime it is paired with. `pairing`
// is set while installed copies of its version wait to be compared with it.
struct IndexProject {
    using Failure = ResolvedProjectError::IndexProject;
    project::BlockingProjectReader<index::IndexEntryProject> project;
    std::shared_ptr<OpenPairing> pairing{};
    const project::BlockingProjectReader<index::IndexEntryProject>& reader() const { return project; }
};
// A remote candidate with the same canonical checksum as `local`, a copy installed in the local
// environment: it is read from that copy only, the remote is never contacted, but its lock
// sources are the remote's, so that a lockfile records where the project comes from.
struct CachedRemoteProject {
    using Failure = ResolvedProjectError::CachedRemoteProject;
    project::LocalSrcProject local;
    RemoteResolvedProject remote;
    const project::LocalSrcProject& reader() const { return local; }
    const RemoteResolvedProject& origin() const { return remote; }
};
// An index candidate matched by an installed copy, as `CachedRemoteProject` is.
struct CachedIndexProject {
    using Failure = ResolvedProjectError::CachedIndexProject;
    project::LocalSrcProject local;
    project::BlockingProjectReader<index::IndexEntryProject> index;
    const project::LocalSrcProject& reader() const { return local; }
    const project::BlockingProjectReader<index::IndexEntryProject>& origin() const { return index; }
};
// An installed copy that no remote or index candidate matched. `paired` is set while candidates
// of its version have yet to be compared with it.
struct DanglingLocalProject {
    using Failure = ResolvedProjectError::DanglingLocalProject;
    project::LocalSrcProject project;
    PairedCopy paired{};
    const project::LocalSrcProject& reader() const { return project; }
};
} // namespace resolved_kind

// One candidate project for a usage, of the kind the resolver found it as. Every operation goes
// to the held project and its failure comes back under the kind's variant; nothing is kept here
// (the held projects keep their own clones, downloads and fetched files). Kinds that read both
// project files in one step (all but the HTTP form and the index entry) fail the single reads, the
// version and the usages when either file is faulty; an index entry answers its version and
// usages from the index alone.
class ResolvedProject : public DispatchingProject<ResolvedProject, ResolvedProjectError, ResolvedSourceReader> {
public:
    using FileProject = resolved_kind::FileProject;
    using RemoteProject = resolved_kind::RemoteProject;
    using IndexProject = resolved_kind::IndexProject;
    using CachedRemoteProject = resolved_kind::CachedRemoteProject;
    using CachedIndexProject = resolved_kind::CachedIndexProject;
    using DanglingLocalProject = resolved_kind::DanglingLocalProject;
    using Kind = std::variant<FileProject, RemoteProject, IndexProject, CachedRemoteProject, CachedIndexProject,
                              DanglingLocalProject>;

    template <class K>
    requires std::constructible_from<Kind, K&&>
    explicit ResolvedProject(K&& kind) : kind_(std::forward<K>(kind)) {}

    const Kind& kind() const { return kind_; }

    // The pairing an index candidate or an installed copy still waits on, if any.
    PairingWait open_pairing() const;
    // Settles the pairing the project waits on (see `settle_pairing`): an index candidate is
    // compared and becomes the `CachedIndexProject` of the copy whose canonical checksum it has,
    // else a plain `IndexProject`; a copy is withdrawn (false) when a candidate claimed it.
    bool settle_pairing();
    // The held kind itself, for a holder that keeps one kind in a smaller form.
    Kind into_kind() && { return std::move(kind_); }

    // An index version's archive, downloaded and checked against the index's size and digest; the
    // other kinds check what they hold as they read it.
    std::expected<void, ResolvedProjectError> verify_archive() const {
        auto verified = dispatch<std::monostate, ResolvedProjectError>(kind_, [](const auto& k) {
            using K = std::remove_cvref_t<decltype(k)>;
            using Answer = std::expected<std::monostate, decltype(K::Failure::error)>;
            if constexpr (std::is_same_v<K, IndexProject>) {
                if (auto verified = k.project.inner().verify_archive(); !verified)
                    return Answer(std::unexpect, std::move(verified.error()));
            }
            return Answer();
        });
        if (!verified) return std::unexpected(std::move(verified.error()));
        return {};
    }

private:
    Kind kind_;
};

static_assert(project::ProjectReader<ResolvedProject>);

} // namespace bundra::resolve
