/*
 * Shapes the failures of a locked project's install into sync errors, decides whether a directory
 * name needs the Unicode services, and installs a project whose files were copied ahead. The
 * checksum that passes the check here becomes the one the environment entry records, so it has to
 * be settled before the install begins. Failures of the install itself all go through one wrapper,
 * which names the project and keeps the causes as text.
 */
#include "core/env/sync_install.hpp"

#include "core/project/project_error.hpp"
#include "platform/text/ascii.hpp"

#include <utility>

namespace bundra::env::detail {

SyncError sync_project_read_error(platform::ErrorPtr error) {
    return SyncError(SyncError::ProjectRead{std::move(error)});
}

std::expected<project::StoredChecksum, SyncError>
checked_stored_checksum(std::string_view iri, const project::StoredChecksum& expected,
                        std::optional<project::StoredChecksum> actual) {
    // A project without its records has no stored checksum: the same failure as a source
    // directory that lacks them.
    if (!actual)
        return std::unexpected(sync_project_read_error(
            platform::make_error<project::ProjectError>(project::ProjectError::MissingInfoMeta{})));
    // `actual` is moved only after the comparison, into the error or into the result.
    if (*actual != expected)
        return std::unexpected(SyncError(SyncError::BadChecksum{std::string(iri), expected, std::move(*actual)}));
    return std::move(*actual);
}

SyncError sync_install_failure(std::string_view iri, const model::InstallError& error) {
    return SyncError(SyncError::InstallFail{std::string(iri), platform::format_error_chain(error)});
}

bool dir_name_needs_unicode(std::string_view iri, std::string_view version) {
    // Percent escapes and Punycode labels (`xn--`, in any case, to be sure) decode to characters
    // past ASCII.
    bool punycode = false;
    // The search advances by one, so a hit that fails does not hide a later one: in `a--xn--b` the
    // hit at 1 has too few characters before it, and the next, at 5, follows `xn`. Testing `at >=
    // 2` first keeps the indexes from wrapping.
    for (std::size_t at = iri.find("--"); at != std::string_view::npos && !punycode; at = iri.find("--", at + 1))
        punycode = at >= 2 && (iri[at - 2] | 0x20) == 'x' && (iri[at - 1] | 0x20) == 'n';
    const bool escapes = iri.find('%') != std::string_view::npos;
    // An escape counts even when it decodes to ASCII, as `%41` does to `A`.
    return escapes || punycode || !platform::text::is_ascii_text(iri) || !platform::text::is_ascii_text(version);
}

} // namespace bundra::env::detail

namespace bundra::env {

std::expected<void, SyncError> sync_install_copied(const SyncInstallName& name, CopiedInstall copy,
                                                   EnvManifestStage& stage) {
    const auto failure = [&](EnvPutError error) {
        return detail::sync_install_failure(name.iri,
                                            model::InstallError(model::InstallError::Installation{std::move(error)}));
    };
    log_install_progress(name.iri, name.version);
    // `copy_dir` refers to the caller's object, so its error is moved out of there.
    if (!copy.copy_dir) return std::unexpected(failure(std::move(copy.copy_dir.error())));
    auto put = env_put_copied_files(stage, {name.iri, name.version, std::move(copy.recorded)}, *copy.copy_dir,
                                    [&copy](std::string_view) {
                                        // The held records are written inside the callback, not
                                        // before the put, so they keep their place in the log. The
                                        // copy's outcome is moved out, so the callback is good for
                                        // one call.
                                        if (copy.copy_records) copy.copy_records->write();
                                        return std::move(copy.copied);
                                    });
    if (!put) return std::unexpected(failure(std::move(put.error())));
    return {};
}

} // namespace bundra::env
