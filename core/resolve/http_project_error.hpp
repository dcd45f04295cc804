#pragma once

#include "core/project/kpar_download_error.hpp"
#include "core/project/remote_src_error.hpp"
#include "core/resolve/carried_error.hpp"

namespace bundra::resolve {

namespace http_project_failure {
struct SrcProject {
    static constexpr std::string_view name = "SrcProject";
    project::RemoteSrcError error;
};
struct KparDownloaded {
    static constexpr std::string_view name = "KparDownloaded";
    project::KparDownloadError error;
};
} // namespace http_project_failure

// The failure of an HTTP project, under the variant of the kind that failed; it adds no words.
class HttpProjectError final
    : public CarryingError<http_project_failure::SrcProject, http_project_failure::KparDownloaded> {
public:
    using SrcProject = http_project_failure::SrcProject;
    using KparDownloaded = http_project_failure::KparDownloaded;
    using CarryingError::CarryingError;
};

} // namespace bundra::resolve
