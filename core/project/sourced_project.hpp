#pragma once

#include "core/project/blocking_project_reader.hpp"
#include "core/project/blocking_source_reader.hpp"
#include "core/project/editable_lock_sources.hpp"
#include "core/project/editable_project.hpp"
#include "core/project/git_project.hpp"
#include "core/project/index_kpar_project.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/project/sourced_project_error.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace bundra::project {

// A reader of one source of a `SourcedProject`: an open file, or a network kind's reader.
class SourcedSourceReader {
public:
    using Variant = std::variant<platform::fs::File, BlockingSourceReader<BodyReader>,
                                 BlockingSourceReader<platform::fs::File>>;

    template <class R>
    requires std::constructible_from<Variant, R&&>
    explicit SourcedSourceReader(R&& reader) : reader_(std::forward<R>(reader)) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        return std::visit([&](auto& reader) { return reader.read(buffer); }, reader_);
    }

private:
    Variant reader_;
};

// A project opened from one recorded lockfile source, of the kind that source names. Every
// operation goes to the held project; a failure comes back under the kind's variant.
class SourcedProject {
public:
    using Error = SourcedProjectError;

    struct Editable {
        using Failure = SourcedProjectError::Editable;
        EditableProject project;
        const LocalSrcProject& reader() const { return project.project; }
    };
    struct LocalSrc {
        using Failure = SourcedProjectError::LocalSrc;
        LocalSrcProject project;
        const LocalSrcProject& reader() const { return project; }
    };
    struct LocalKpar {
        using Failure = SourcedProjectError::LocalKpar;
        LocalKparProject project;
        const LocalKparProject& reader() const { return project; }
    };
    struct RemoteSrc {
        using Failure = SourcedProjectError::RemoteSrc;
        BlockingProjectReader<RemoteSrcProject> project;
        const BlockingProjectReader<RemoteSrcProject>& reader() const { return project; }
    };
    struct RemoteKpar {
        using Failure = SourcedProjectError::RemoteKpar;
        BlockingProjectReader<RemoteKparProject> project;
        const BlockingProjectReader<RemoteKparProject>& reader() const { return project; }
    };
    struct IndexKpar {
        using Failure = SourcedProjectError::IndexKpar;
        BlockingProjectReader<IndexKparProject> project;
        const BlockingProjectReader<IndexKparProject>& reader() const { return project; }
    };
    struct RemoteGit {
        using Failure = SourcedProjectError::RemoteGit;
        GitProject project;
        const GitProject& reader() const { return project; }
    };

    using Kind = std::variant<Editable, LocalSrc, LocalKpar, RemoteSrc, RemoteKpar, IndexKpar, RemoteGit>;

    template <class K>
    requires std::constructible_from<Kind, K&&>
    explicit SourcedProject(K&& kind) : kind_(std::forward<K>(kind)) {}

    const Kind& kind() const { return kind_; }

    std::expected<model::ProjectFiles, SourcedProjectError> read_project() const;
    std::expected<SourcedSourceReader, SourcedProjectError> read_source(std::string_view path) const;
    // Whether the kind hands a source's bytes to a sink without a reader in between (archives:
    // nothing is extracted first); `stream_source` serves only such kinds.
    bool streams_sources() const;
    std::expected<void, SourcedProjectError> stream_source(std::string_view path, const MemberSink& sink) const;
    // The archive a kind read from an archive has opened by now; nullptr for other kinds and
    // before the first read.
    const KparArchive* opened_kpar_archive() const;
    std::expected<std::vector<Source>, SourcedProjectError> lock_sources(const LockContext& context) const;
    std::expected<std::optional<StoredChecksum>, SourcedProjectError> stored_checksum_hex() const;

private:
    Kind kind_;
};

} // namespace bundra::project
