#include "core/index/fetch_json.hpp"

namespace bundra::index {

std::expected<std::optional<std::string>, JsonFetchError> fetch_json_body(const project::RemoteFetcher& sender,
                                                                          const std::string& url, FetchMode mode) {
    auto response = sender.get(url, project::project_file_accept);
    if (!response) {
        // The fetcher reads the body with the answer, so its failure to receive one comes here.
        if (response.error().kind() == platform::http::HttpError::Kind::Body)
            return std::unexpected(JsonFetchError(JsonFetchError::Body{url, std::move(response.error())}));
        return std::unexpected(JsonFetchError(JsonFetchError::Request{url, std::move(response.error())}));
    }
    if (response->status == 404 && mode == FetchMode::AllowAbsent) return std::nullopt;
    if (response->status < 200 || response->status > 299)
        return std::unexpected(JsonFetchError(JsonFetchError::BadHttpStatus{url, response->status}));
    return std::optional<std::string>(std::move(response->body));
}

} // namespace bundra::index
