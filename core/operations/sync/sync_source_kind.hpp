/*
 * Maps each installable lock source type to the calls that generic sync code needs, so that one
 * template can handle all six kinds without branching on them. For a source type `S`, `storage`
 * selects the member of `SyncStorages` that serves it, `open` turns that storage and the source
 * into a project, and `expected` gives the checksum to hold the project against. The two
 * `missing_` functions and `log_trying` supply the kind's own errors and debug line. The primary
 * template is declared but not defined, so using a source type without a specialization fails to
 * compile. Everything is static and stateless.
 */
#pragma once

#include "core/env/sync_error.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/source.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/sync/sync_storages.hpp"
#include "core/project/stored_checksum.hpp"
#include "platform/log/logger.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace bundra::operations {

// What differs between the installing source kinds: the storage, the location text, the errors
// of a missing IRI or storage, the "trying" line and the checksum the lockfile recorded.
template <class S>
struct SyncSourceKind;

// A source directory named by a path in the lock. Its storage is a `LocalSyncStorage` of its own,
// separate from the one for local archives, so either can be picked by source type alone.
template <>
struct SyncSourceKind<lock::Source::LocalSrc> {
    // Returns a reference into `s`, so the result must not outlive the `SyncStorages` it came
    // from.
    static const auto& storage(const SyncStorages& s) { return s.src_path; }
    // With no IRI to name the project by, the error carries the source's location instead.
    static env::SyncError missing_iri(const lock::Source::LocalSrc& s) {
        return env::SyncError(env::SyncError::MissingIriSrcPath{s.src_path});
    }
    // Here the IRI is known, so the error names the project rather than the location. The string
    // is taken by value and moved into the error.
    static env::SyncError missing_storage(std::string iri) {
        return env::SyncError(env::SyncError::MissingSrcPathStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const lock::Source::LocalSrc& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from src_path `{}`", iri, s.src_path);
    }
    // The lock records a checksum of the project for this kind, not of an archive file, hence
    // `StoredChecksum::project`. Archive kinds use `StoredChecksum::kpar`, and the two must not be
    // swapped.
    static std::optional<project::StoredChecksum> expected(const lock::Source::LocalSrc& s) {
        return project::StoredChecksum::project(s.checksum);
    }
    // The locked project goes along because the opener copies its name and publisher into the
    // opened project as the expected ones.
    static auto open(const LocalSyncStorage& st, const lock::Source::LocalSrc& s, const lock::Project& p) {
        return open_sync_src_path(st, s, p);
    }
};

template <>
struct SyncSourceKind<lock::Source::LocalKpar> {
    static const auto& storage(const SyncStorages& s) { return s.kpar_path; }
    static env::SyncError missing_iri(const lock::Source::LocalKpar& s) {
        return env::SyncError(env::SyncError::MissingIriLocalKparPath{s.kpar_path});
    }
    static env::SyncError missing_storage(std::string iri) {
        return env::SyncError(env::SyncError::MissingLocalKparStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const lock::Source::LocalKpar& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from kpar_path: {}", iri, s.kpar_path);
    }
    // The digest covers the archive. `open_sync_kpar_path` sets no digest on the project it opens,
    // so this value is what the sync's own comparison relies on.
    static std::optional<project::StoredChecksum> expected(const lock::Source::LocalKpar& s) {
        return project::StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const LocalSyncStorage& st, const lock::Source::LocalKpar& s, const lock::Project& p) {
        return open_sync_kpar_path(st, s, p);
    }
};

// Source files behind a URL: checked by project checksum like a local directory, but opened
// through the fetcher and runtime of a `RemoteSyncStorage`.
template <>
struct SyncSourceKind<lock::Source::RemoteSrc> {
    static const auto& storage(const SyncStorages& s) { return s.remote_src; }
    static env::SyncError missing_iri(const lock::Source::RemoteSrc& s) {
        return env::SyncError(env::SyncError::MissingIriRemoteSrc{s.remote_src});
    }
    static env::SyncError missing_storage(std::string iri) {
        return env::SyncError(env::SyncError::MissingRemoteSrcStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const lock::Source::RemoteSrc& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from remote_src: {}", iri, s.remote_src);
    }
    static std::optional<project::StoredChecksum> expected(const lock::Source::RemoteSrc& s) {
        return project::StoredChecksum::project(s.checksum);
    }
    // The locked project is accepted but unused, which keeps `open` callable with the same three
    // arguments for every kind.
    static auto open(const RemoteSyncStorage& st, const lock::Source::RemoteSrc& s, const lock::Project&) {
        return open_sync_remote_src(st, s);
    }
};

template <>
struct SyncSourceKind<lock::Source::RemoteKpar> {
    static const auto& storage(const SyncStorages& s) { return s.remote_kpar; }
    static env::SyncError missing_iri(const lock::Source::RemoteKpar& s) {
        return env::SyncError(env::SyncError::MissingIriRemoteKparPath{s.remote_kpar});
    }
    static env::SyncError missing_storage(std::string iri) {
        return env::SyncError(env::SyncError::MissingRemoteKparStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const lock::Source::RemoteKpar& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from remote_kpar: {}", iri, s.remote_kpar);
    }
    // The same digest is also handed to the project by `open_sync_remote_kpar`, together with the
    // archive's size.
    static std::optional<project::StoredChecksum> expected(const lock::Source::RemoteKpar& s) {
        return project::StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const RemoteSyncStorage& st, const lock::Source::RemoteKpar& s, const lock::Project&) {
        return open_sync_remote_kpar(st, s);
    }
};

// Differs from `RemoteKpar` in the source's URL field, its errors and its opener; the checksum is
// an archive digest in both.
template <>
struct SyncSourceKind<lock::Source::IndexKpar> {
    static const auto& storage(const SyncStorages& s) { return s.index_kpar; }
    static env::SyncError missing_iri(const lock::Source::IndexKpar& s) {
        return env::SyncError(env::SyncError::MissingIriIndexKparUrl{s.index_kpar});
    }
    static env::SyncError missing_storage(std::string iri) {
        return env::SyncError(env::SyncError::MissingIndexKparStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const lock::Source::IndexKpar& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from index_kpar: {}", iri, s.index_kpar);
    }
    static std::optional<project::StoredChecksum> expected(const lock::Source::IndexKpar& s) {
        return project::StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const RemoteSyncStorage& st, const lock::Source::IndexKpar& s, const lock::Project&) {
        return open_sync_index_kpar(st, s);
    }
};

template <>
struct SyncSourceKind<lock::Source::RemoteGit> {
    static const auto& storage(const SyncStorages& s) { return s.remote_git; }
    static env::SyncError missing_iri(const lock::Source::RemoteGit& s) {
        return env::SyncError(env::SyncError::MissingIriRemoteGitUrl{s.remote_git});
    }
    static env::SyncError missing_storage(std::string iri) {
        return env::SyncError(env::SyncError::MissingRemoteGitStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const lock::Source::RemoteGit& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from remote_git: {}", iri, s.remote_git);
    }
    // The one kind that gives no checksum: the result is empty for every git source, so callers
    // must handle `nullopt` before comparing.
    static std::optional<project::StoredChecksum> expected(const lock::Source::RemoteGit&) { return std::nullopt; }
    // Takes a `GitSyncStorage`, which the opener leaves unread: the URL in the source is all it
    // uses.
    static auto open(const GitSyncStorage& st, const lock::Source::RemoteGit& s, const lock::Project&) {
        return open_sync_remote_git(st, s);
    }
};

// The source kinds whose install copies one archive, which can be done ahead of its turn.
template <class S>
constexpr bool is_archive_source = std::is_same_v<S, lock::Source::LocalKpar> ||
                                   std::is_same_v<S, lock::Source::RemoteKpar> ||
                                   std::is_same_v<S, lock::Source::IndexKpar>;

} // namespace bundra::operations
