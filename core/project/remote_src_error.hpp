#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/http/http_error.hpp"
#include "platform/json/error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

// The failure of reading a project's files under a base URL. It reports no cause: inner errors
// show only inside its message.
class RemoteSrcError final : public platform::Error {
public:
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

    template <class V>
    requires std::constructible_from<Variant, V&&> RemoteSrcError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

} // namespace bundra::project
