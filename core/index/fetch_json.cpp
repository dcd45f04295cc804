#include "core/index/fetch_json.hpp"

namespace bundra::index {

std::expected<std::optional<std::string>, JsonFetchError> fetch_json_body(const project::RemoteFetcher& sender,
                                                                          const std::string& url, FetchMode mode) {
    // The body stays unread until the status asks for it: an absent or refused file's body is
    // dropped, whatever its length or however it ends.
    auto response = sender.open(url, project::project_file_accept);
    if (!response) {
        if (response.error().kind() == platform::http::HttpError::Kind::Body)
            return std::unexpected(JsonFetchError(JsonFetchError::Body{url, std::move(response.error())}));
        return std::unexpected(JsonFetchError(JsonFetchError::Request{url, std::move(response.error())}));
    }
    if (response->status == 404 && mode == FetchMode::AllowAbsent) return std::nullopt;
    if (response->status < 200 || response->status > 299)
        return std::unexpected(JsonFetchError(JsonFetchError::BadHttpStatus{url, response->status}));
    auto body = platform::http::read_whole_body(*response);
    if (!body) return std::unexpected(JsonFetchError(JsonFetchError::Body{url, std::move(body.error())}));
    return std::optional<std::string>(std::move(*body));
}

} // namespace bundra::index
