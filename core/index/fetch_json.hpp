#pragma once

#include "core/index/index_endpoints.hpp"
#include "core/index/index_files.hpp"
#include "core/index/json_fetch_error.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/remote_fetcher.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bundra::index {

// What a 404 answer means to the caller.
enum class FetchMode {
    AllowAbsent,    // the file is absent: success without a value
    RequirePresent, // an error like any other status outside 200..299; success always has a value
};

// How the body of each kind of index JSON file is read: exactly one value of the record, then
// whitespace.
template <class T>
struct JsonDocument;

template <>
struct JsonDocument<IndexConfigRaw> {
    static platform::json::Result<IndexConfigRaw> parse(std::string_view body) { return parse_index_config_json(body); }
};
template <>
struct JsonDocument<VersionsJson> {
    static platform::json::Result<VersionsJson> parse(std::string_view body) { return parse_versions_json(body); }
};
template <>
struct JsonDocument<model::InterchangeProjectInfoRaw> {
    static platform::json::Result<model::InterchangeProjectInfoRaw> parse(std::string_view body) {
        return model::decode_project_info(body);
    }
};
template <>
struct JsonDocument<model::InterchangeProjectMetadataRaw> {
    static platform::json::Result<model::InterchangeProjectMetadataRaw> parse(std::string_view body) {
        return model::decode_project_metadata(body);
    }
};

// One GET of `url` through `sender` (which decides whether credentials go with it), with the
// Accept value of JSON files. Gives the whole body of a 2xx answer, or nothing for a 404 when
// absence is allowed. Redirects and credential retries happen inside `sender`; the status
// examined is the final one.
std::expected<std::optional<std::string>, JsonFetchError> fetch_json_body(const project::RemoteFetcher& sender,
                                                                          const std::string& url, FetchMode mode);

// The one fetch of every JSON file of an index: the body of `fetch_json_body` read as a `T`.
// Nothing is retried or kept between calls.
template <class T>
std::expected<std::optional<T>, JsonFetchError> fetch_json(const project::RemoteFetcher& sender, const std::string& url,
                                                           FetchMode mode) {
    auto body = fetch_json_body(sender, url, mode);
    if (!body) return std::unexpected(std::move(body.error()));
    if (!*body) return std::nullopt;
    auto value = JsonDocument<T>::parse(**body);
    if (!value) return std::unexpected(JsonFetchError(JsonFetchError::JsonParse{url, std::move(value.error())}));
    return std::optional<T>(std::move(*value));
}

} // namespace bundra::index
