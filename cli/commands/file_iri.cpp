/*
 * Yields the IRI that names a project: one given outright passes through, while a path is
 * canonicalised, turned into a `file:` URL and parsed. Failures that depend on the path come back
 * as values; states that callers or the URL code must rule out throw InternalError.
 */
#include "cli/commands/file_iri.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/url/file_url.hpp"

#include <fmt/format.h>

namespace bundra::cli {

std::string FileIriError::message() const {
    if (const auto* unsupported = std::get_if<UnsupportedPath>(&error_))
        return fmt::format("unsupported path type of `{}`", unsupported->path);
    return std::get<platform::fs::FsIoError>(error_).message();
}

// Skips the I/O error itself and returns its cause, because message() already prints that error's
// text and a printed chain would show it twice.
const platform::Error* FileIriError::source() const {
    if (const auto* io = std::get_if<platform::fs::FsIoError>(&error_)) return io->source();
    return nullptr;
}

std::expected<platform::iri::Iri, FileIriError> file_iri_from_path(std::optional<platform::iri::Iri> iri,
                                                                   std::optional<std::string> path) {
    if (iri) return std::move(*iri);
    if (!path) throw platform::InternalError("internal error: entered unreachable code");
    auto canonical = platform::fs::fs_canonicalize(*path);
    if (!canonical) return std::unexpected(FileIriError(std::move(canonical.error())));
    const auto url = platform::url::url_from_file_path(*canonical);
    // Carries the path as passed in, not the canonical one.
    if (!url) return std::unexpected(FileIriError(FileIriError::UnsupportedPath{*path}));
    auto parsed = platform::iri::Iri::parse(url->href());
    if (!parsed) throw platform::InternalError("BUG: file URL from path is invalid IRI");
    return std::move(*parsed);
}

} // namespace bundra::cli
