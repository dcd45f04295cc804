#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/project/body_reader.hpp"
#include "core/project/canonical_checksum.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/remote_fetcher.hpp"
#include "core/project/remote_src_error.hpp"
#include "core/project/stored_checksum.hpp"

#include "platform/url/url.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::project {

using RemoteInfo = std::optional<model::InterchangeProjectInfoRaw>;
using RemoteMeta = std::optional<model::InterchangeProjectMetadataRaw>;

// A project whose files are fetched one by one from below a base URL. Nothing is cached: every
// read sends its requests anew. A `.project.json` or `.meta.json` answered with any status
// outside 200..299 is absent; a source file answered so is an error.
class RemoteSrcProject {
public:
    using Error = RemoteSrcError;

    // `checksum` is the canonical checksum when it is known beforehand (from a lockfile).
    RemoteSrcProject(platform::url::Url url, std::shared_ptr<const RemoteFetcher> fetcher,
                     std::optional<std::string> checksum = std::nullopt)
        : url_(std::move(url)), checksum_(std::move(checksum)), fetcher_(std::move(fetcher)) {}

    const platform::url::Url& url() const { return url_; }
    const std::optional<std::string>& checksum() const { return checksum_; }

    std::expected<RemoteInfo, RemoteSrcError> read_info() const;
    std::expected<RemoteMeta, RemoteSrcError> read_meta() const;
    // Both files; when both fail, the failure of `.project.json` is reported.
    std::expected<model::ProjectFiles, RemoteSrcError> read_project() const;
    // The file's body as it streams in; a failure to receive it comes out of a read.
    std::expected<BodyReader, RemoteSrcError> read_source(std::string_view path) const;
    std::expected<std::vector<Source>, RemoteSrcError> lock_sources(const LockContext& context) const;
    // Always computed, also when a checksum is known.
    std::expected<std::optional<StoredChecksum>, RemoteSrcError> stored_checksum_hex() const;
    // True when the base URL is certainly not a project: either project file is refused. Reads
    // no body.
    bool probe_invalid() const;
    // Starts the request of a source file that a checksum reads next, so that several run at once.
    void ask_source_ahead(std::string_view path) const;

private:
    template <class Record>
    std::expected<std::optional<Record>, RemoteSrcError>
    fetch_record(std::string_view file, platform::json::Result<Record> (*decode)(std::string_view)) const;
    std::expected<std::string, RemoteSrcError> computed_checksum() const;
    // Starts the requests of both project files, so that they are in flight together; their
    // answers are then taken in turn, `.project.json` first.
    void ask_project_files_ahead() const;

    platform::url::Url url_;
    std::optional<std::string> checksum_;
    std::shared_ptr<const RemoteFetcher> fetcher_;
};

} // namespace bundra::project
