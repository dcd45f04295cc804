#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/http/http_error.hpp"
#include "platform/json/json_error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

struct RemoteSrcErrorVariants {
    struct HttpRequest {
        platform::http::HttpError error;
    };
    struct HttpBody {
        platform::http::HttpError error;
    };
    struct Deserialize {
        std::string url;
        platform::json::Error error;
    };
    struct BadStatus {
        std::string url;
        int status = 0;
    };
    struct MissingInfoMeta {};
    struct Io {
        platform::fs::FsIoError error;
    };
    // A project-relative path that would resolve outside the base URL; refused unsent.
    struct PathOutsideBase {
        std::string path;
        std::string base;
    };
    // The path cannot be resolved against the base URL at all.
    struct InvalidUrl {};

    using Variant =
        std::variant<HttpRequest, HttpBody, Deserialize, BadStatus, MissingInfoMeta, Io, PathOutsideBase, InvalidUrl>;
};

// The failure of reading a project's files under a base URL. It reports no cause: inner errors
// show only inside its message.
class RemoteSrcError final : public model::VariantError<RemoteSrcErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::project
