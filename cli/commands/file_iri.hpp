#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace bundra::cli {

// Why a local path gave no IRI: its canonicalisation failed (shown as that error), or the
// canonical path cannot be written as a `file:` URL.
class FileIriError final : public platform::Error {
public:
    struct UnsupportedPath {
        std::string path; // as given
    };

    FileIriError(platform::fs::FsIoError error) : error_(std::move(error)) {}
    FileIriError(UnsupportedPath error) : error_(std::move(error)) {}

    const std::variant<platform::fs::FsIoError, UnsupportedPath>& error() const { return error_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    std::variant<platform::fs::FsIoError, UnsupportedPath> error_;
};

// `iri` unchanged when given; otherwise the `file://` IRI of the canonical form of `path`
// (absolute, links resolved, each component percent-encoded as a URL path segment). The
// parser hands over exactly one of the two; neither is a fault of the program.
std::expected<platform::iri::Iri, FileIriError> file_iri_from_path(std::optional<platform::iri::Iri> iri,
                                                                   std::optional<std::string> path);

} // namespace bundra::cli
