#pragma once

#include "core/project/kpar_download_error.hpp"
#include "core/project/remote_src_error.hpp"
#include "core/resolve/carried_error.hpp"

namespace bundra::resolve {

// The failure of an HTTP project, under the variant of the kind that failed; it adds no words.
class HttpProjectError final : public CarryingError<Carried<"SrcProject", project::RemoteSrcError>,
                                                    Carried<"KparDownloaded", project::KparDownloadError>> {
public:
    using SrcProject = Carried<"SrcProject", project::RemoteSrcError>;
    using KparDownloaded = Carried<"KparDownloaded", project::KparDownloadError>;
    using CarryingError::CarryingError;
};

} // namespace bundra::resolve
