#pragma once

#include "core/model/variant_error.hpp"
#include "core/project/local_kpar_error.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/http/http_error.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace bundra::project {

struct KparDownloadErrorVariants {
    struct BadHttpStatus {
        std::string url;
        int status = 0;
    };
    struct ParseUrl {
        std::string text;
        platform::ErrorPtr error;
    };
    struct HttpBody {
        platform::http::HttpError error;
    };
    struct HttpRequest {
        platform::http::HttpError error;
    };
    struct KPar {
        LocalKparError error;
    };
    struct Io {
        platform::fs::FsIoError error;
    };
    struct DigestMismatch {
        std::string url;
        std::string expected;
        std::string computed;
    };
    struct SizeMismatch {
        std::string url;
        std::uint64_t expected = 0;
        std::uint64_t actual = 0;
    };
    struct EmptyKpar {
        std::string url;
    };
    // An archive whose declared, announced or received size passes the bound on downloads.
    struct TooLarge {
        std::string url;
        std::uint64_t limit = 0;
    };

    using Variant = std::variant<BadHttpStatus, ParseUrl, HttpBody, HttpRequest, KPar, Io, DigestMismatch, SizeMismatch,
                                 EmptyKpar, TooLarge>;
};

// The failure of downloading a remote `.kpar` or reading it once downloaded. Every `url` is the
// project's own URL text, also after a redirect.
class KparDownloadError final : public model::VariantError<KparDownloadErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::project
