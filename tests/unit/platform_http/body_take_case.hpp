#pragma once

#include "platform/http/client.hpp"

#include <expected>
#include <functional>
#include <string>

namespace test_support {

// One way a test takes an answer's whole body from a client (send, open, streamed, …), named for
// its failure messages.
struct BodyTakeCase {
    const char* name;
    std::string url;
    std::function<std::expected<std::string, platform::http::HttpError>(const platform::http::Client&, const std::string&)>
        take;
};

// The whole body of an answer, or the error that stood in its place.
inline std::expected<std::string, platform::http::HttpError>
body_of(std::expected<platform::http::Response, platform::http::HttpError> response) {
    if (!response) return std::unexpected(response.error());
    return platform::http::read_whole_body(*response);
}

} // namespace test_support
