#pragma once

#include "core/model/variant_error.hpp"
#include "core/project/git_project_error.hpp"
#include "core/project/kpar_download_error.hpp"
#include "core/project/local_kpar_error.hpp"
#include "core/project/project_error.hpp"
#include "core/project/remote_src_error.hpp"

#include "platform/error/error.hpp"

#include <variant>

namespace bundra::project {

struct SourcedProjectErrorVariants {
    struct Editable {
        ProjectError error;
    };
    struct LocalSrc {
        ProjectError error;
    };
    struct LocalKpar {
        LocalKparError error;
    };
    struct RemoteSrc {
        RemoteSrcError error;
    };
    struct RemoteKpar {
        KparDownloadError error;
    };
    struct IndexKpar {
        KparDownloadError error;
    };
    struct RemoteGit {
        GitProjectError error;
    };

    using Variant = std::variant<Editable, LocalSrc, LocalKpar, RemoteSrc, RemoteKpar, IndexKpar, RemoteGit>;
};

// The failure of a project opened from a recorded source, under the kind of that source. It
// prints exactly as the carried error and passes on its causes.
class SourcedProjectError final : public model::VariantError<SourcedProjectErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override {
        return std::visit([](const auto& v) { return v.error.message(); }, variant());
    }
    const platform::Error* source() const override {
        return std::visit([](const auto& v) { return v.error.source(); }, variant());
    }
};

} // namespace bundra::project
