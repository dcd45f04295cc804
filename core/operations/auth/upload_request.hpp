#pragma once

#include "platform/http/client.hpp"
#include "platform/http/http_error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace bundra::operations {

// POSTs the archive to the index's upload URL as a two-part form (`metadata` JSON, then `kpar`
// as project.kpar, sent from the shared bytes without a copy) with the bearer token. The answer
// comes back whatever its status; a URL that would carry the token in the clear, and a token
// that is no valid header value, are refused before anything is sent.
std::expected<platform::http::Response, platform::http::HttpError>
upload_request_multipart(const platform::http::Client& client, std::string_view upload_url, std::string_view token,
                         std::string metadata_json, std::shared_ptr<const std::string> kpar_bytes);

} // namespace bundra::operations
