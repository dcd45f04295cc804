#pragma once

#include "core/project/git_project_error.hpp"
#include "core/project/kpar_download_error.hpp"
#include "core/project/local_kpar_error.hpp"
#include "core/project/project_error.hpp"
#include "core/project/remote_src_error.hpp"

#include "platform/error/error.hpp"

#include <variant>

namespace bundra::project {

// The failure of a project opened from a recorded source, under the kind of that source. It
// prints exactly as the carried error and passes on its causes.
class SourcedProjectError final : public platform::Error {
public:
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

    template <class V>
    requires std::constructible_from<Variant, V&&> SourcedProjectError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override {
        return std::visit([](const auto& v) { return v.error.message(); }, variant_);
    }
    const platform::Error* source() const override {
        return std::visit([](const auto& v) { return v.error.source(); }, variant_);
    }

private:
    Variant variant_;
};

} // namespace bundra::project
