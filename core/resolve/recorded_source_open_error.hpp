#pragma once

#include "core/model/variant_error.hpp"
#include "core/project/git_project_error.hpp"
#include "core/project/kpar_download_error.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/url/url_parse_error.hpp"

#include <string>
#include <variant>

namespace bundra::resolve {

struct RecordedSourceOpenErrorVariants {
    struct UnsupportedSource {
        std::string description;
    };
    struct LocalKpar {
        platform::fs::FsIoError error;
    };
    struct RemoteKpar {
        project::KparDownloadError error;
    };
    struct IndexKpar {
        project::KparDownloadError error;
    };
    // The parser's reason is left out of the text and reported as the cause.
    struct UrlParse {
        std::string url;
        platform::url::ParseError error;
    };
    struct RemoteGit {
        project::GitProjectError error;
    };

    using Variant = std::variant<UnsupportedSource, LocalKpar, RemoteKpar, IndexKpar, UrlParse, RemoteGit>;
};

// The failure of opening a project from one source recorded in a lockfile. Every variant that
// carries another failure prints exactly as it.
class RecordedSourceOpenError final : public model::VariantError<RecordedSourceOpenErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::resolve
