#pragma once

#include "core/env/env_checksum.hpp"
#include "core/env/env_install.hpp"
#include "core/env/sync_error.hpp"
#include "core/project/project_reader.hpp"
#include "platform/log/record_hold.hpp"
#include "platform/unicode/unicode_services.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace bundra::env {

// What sync reads of a project opened from a lockfile source: what the copy reads, and the
// checksum of the project as stored.
template <class P>
concept SyncInstallSource = CopySource<P> && requires(const P& p) {
    { p.stored_checksum_hex() } -> project::ResultOf<std::optional<project::StoredChecksum>>;
};

namespace detail {

SyncError sync_project_read_error(platform::ErrorPtr error);

// `BadChecksum` unless the project's stored checksum is the one the lockfile recorded.
std::expected<project::StoredChecksum, SyncError>
checked_stored_checksum(std::string_view iri, const project::StoredChecksum& expected,
                        std::optional<project::StoredChecksum> actual);

SyncError sync_install_failure(std::string_view iri, const model::InstallError& error);

// Whether the directory's name (from the IRI, Punycode labels decoded, and the version) has a
// character past ASCII, which only the Unicode services can fold and classify.
bool dir_name_needs_unicode(std::string_view iri, std::string_view version);

// The Unicode services (ICU, loaded on first use) are opened only for what needs them: a name
// past ASCII, or a project whose checksum is computed from its metadata's texts. An archive's
// checksum is the digest of its bytes.
template <class P>
bool install_needs_unicode(std::string_view iri, std::string_view version, const P& project) {
    if (dir_name_needs_unicode(iri, version)) return true;
    if constexpr (requires { project.streams_sources(); })
        return !project.streams_sources();
    else
        return true;
}

} // namespace detail

// The checksum a sync records for `project`: with an `expected` checksum (every source kind but
// git records one) the project's stored checksum is computed and compared, so a project that is
// not what the lockfile recorded fails before anything is written; nothing without one.
template <SyncInstallSource P>
std::expected<std::optional<EnvProjectChecksum>, SyncError>
sync_checked_checksum(std::string_view iri, std::string_view version, std::optional<project::StoredChecksum> expected,
                      const P& project) {
    // Opened here, on the calling thread, before any copy of the project starts on a worker.
    if (detail::install_needs_unicode(iri, version, project))
        if (auto unicode = platform::unicode::open_unicode_services(); !unicode)
            return std::unexpected(SyncError(SyncError::InstallFail{std::string(iri), unicode.error().message()}));
    if (!expected) return std::nullopt;
    auto stored = project.stored_checksum_hex();
    if (!stored) {
        using Failure = std::remove_cvref_t<decltype(stored.error())>;
        return std::unexpected(detail::sync_project_read_error(platform::make_error<Failure>(std::move(stored.error()))));
    }
    auto checked = detail::checked_stored_checksum(iri, *expected, std::move(*stored));
    if (!checked) return std::unexpected(std::move(checked.error()));
    return env_checksum_of(*checked);
}

// The entry a sync installs a locked project as: the identifier and version it takes.
struct SyncInstallName {
    std::string iri;
    std::string_view version;
};

// Installs one locked project during a sync: the checksum check above, then an install like
// `env install` with overwriting and multiple versions allowed, whose entry records the
// checksum. `env` is the environment, or a stage of it whose commit is the caller's.
template <SyncInstallSource P, class Target>
std::expected<void, SyncError> sync_install_project(const SyncInstallName& name,
                                                    std::optional<project::StoredChecksum> expected, const P& project,
                                                    Target& env) {
    auto recorded = sync_checked_checksum(name.iri, name.version, std::move(expected), project);
    if (!recorded) return std::unexpected(std::move(recorded.error()));
    EnvInstallRequest request{name.iri, name.version, std::move(*recorded), true, true};
    if (auto installed = env_install_project(std::move(request), project, env); !installed)
        return std::unexpected(detail::sync_install_failure(name.iri, installed.error()));
    return {};
}

// What a copy made ahead brings to its install: the checksum its entry records, the directory
// the files were copied into (left with the caller, which removes what the install leaves of it),
// and how that copy went.
struct CopiedInstall {
    std::optional<EnvProjectChecksum> recorded;
    std::expected<ProjectCopyDir, EnvPutError>& copy_dir;
    std::expected<void, CopyProjectError> copied;
    // What the copy wrote, written where a copy made now would write it.
    platform::log::HeldRecords* copy_records = nullptr;
};

// The same install for a project whose checksum was checked and whose files were copied ahead:
// the progress line, then the copy put in place.
std::expected<void, SyncError> sync_install_copied(const SyncInstallName& name, CopiedInstall copy,
                                                   EnvManifestStage& stage);

} // namespace bundra::env
