/*
 * Reads a project's files over HTTP, one request for each file below a base URL. Every path is
 * first resolved by `remote_src_file_url`, so one that leads outside the base fails before a
 * request is made, and the URL is then opened through the shared fetcher. The two project files go
 * through `fetch_record`, which decodes them into records, while a source is handed out as an
 * unread stream. The canonical checksum is computed over this same object, and `lock_sources`
 * falls back on it when no checksum was given.
 */
#include "core/project/remote_src_project.hpp"

#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/remote_src_url.hpp"

#include "platform/http/body_text.hpp"

namespace bundra::project {

using platform::fs::FsIoError;
using platform::http::HttpError;

namespace {

// Both ends are included: 200 and 299 succeed, while 199, 304 and 404 do not.
bool is_success(int status) { return status >= 200 && status <= 299; }

// A failure of kind `Body` keeps its own variant even when it already comes out of opening the
// URL.
RemoteSrcError request_failure(const HttpError& error) {
    if (error.kind() == HttpError::Kind::Body) return RemoteSrcError::HttpBody{error};
    return RemoteSrcError::HttpRequest{error};
}

// A failed project read already holds a `RemoteSrcError` and passes through unchanged. Anything
// else must be a `FileRead`: `std::get` throws on another alternative, so a new one needs its own
// branch here.
RemoteSrcError checksum_failure(CanonicalizationError<RemoteSrcError> error) {
    using Failure = CanonicalizationError<RemoteSrcError>;
    if (auto* read = std::get_if<Failure::ProjectRead>(&error.variant())) return read->error;
    const auto& file = std::get<Failure::FileRead>(error.variant());
    return RemoteSrcError::Io{FsIoError(FsIoError::Kind::ReadFile, file.path, file.error)};
}

} // namespace

// The result has three forms: an error, an empty optional for an absent file, or the decoded
// record. The template is defined in this source file, so only code here can instantiate it, as
// `read_info` and `read_meta` do.
template <class Record>
std::expected<std::optional<Record>, RemoteSrcError>
RemoteSrcProject::fetch_record(std::string_view file,
                               platform::json::Result<Record> (*decode)(std::string_view)) const {
    auto url = remote_src_file_url(url_, file);
    if (!url) return std::unexpected(url.error());
    // The status decides first: an absent file's body is dropped unread, so a broken or oversized
    // error page cannot turn an absent file into a failure.
    auto response = fetcher_->open(*url, project_file_accept);
    if (!response) return std::unexpected(request_failure(response.error()));
    if (!is_success(response->status)) return std::optional<Record>();
    auto text = platform::http::read_body_text(*response);
    if (!text) return std::unexpected(RemoteSrcError::HttpBody{std::move(text.error())});
    auto record = decode(*text);
    if (!record) return std::unexpected(RemoteSrcError::Deserialize{*url, record.error()});
    return std::optional<Record>(std::move(*record));
}

std::expected<RemoteInfo, RemoteSrcError> RemoteSrcProject::read_info() const {
    return fetch_record<model::InterchangeProjectInfoRaw>(".project.json", &model::decode_project_info);
}

std::expected<RemoteMeta, RemoteSrcError> RemoteSrcProject::read_meta() const {
    return fetch_record<model::InterchangeProjectMetadataRaw>(".meta.json", &model::decode_project_metadata);
}

void RemoteSrcProject::ask_project_files_ahead() const {
    // A path that cannot be resolved is skipped silently, because the read that follows resolves
    // it again and reports the error.
    for (std::string_view file : {".project.json", ".meta.json"})
        if (auto url = remote_src_file_url(url_, file)) fetcher_->prefetch_open(*url, project_file_accept);
}

void RemoteSrcProject::ask_source_ahead(std::string_view path) const {
    if (auto url = remote_src_file_url(url_, path)) fetcher_->prefetch_open(*url, source_file_accept);
}

std::expected<model::ProjectFiles, RemoteSrcError> RemoteSrcProject::read_project() const {
    ask_project_files_ahead();
    // Both reads run before either result is checked, so the answer asked ahead for `.meta.json`
    // is taken even when `.project.json` failed.
    auto info = read_info();
    auto meta = read_meta();
    if (!info) return std::unexpected(info.error());
    if (!meta) return std::unexpected(meta.error());
    return model::ProjectFiles{std::move(*info), std::move(*meta)};
}

std::expected<BodyReader, RemoteSrcError> RemoteSrcProject::read_source(std::string_view path) const {
    auto url = remote_src_file_url(url_, path);
    if (!url) return std::unexpected(url.error());
    auto response = fetcher_->open(*url, source_file_accept);
    if (!response) return std::unexpected(request_failure(response.error()));
    if (!is_success(response->status))
        return std::unexpected(RemoteSrcError::BadStatus{response->url, response->status});
    return BodyReader(std::move(response->body_stream));
}

std::expected<std::string, RemoteSrcError> RemoteSrcProject::computed_checksum() const {
    auto checksum = canonical_checksum_async(*this);
    if (!checksum) return std::unexpected(checksum_failure(std::move(checksum.error())));
    // Success has two layers: the outer one says that no read failed, the inner one whether there
    // was a checksum at all. The double dereference below needs both to hold a value.
    if (!*checksum) return std::unexpected(RemoteSrcError::MissingInfoMeta{});
    return std::move(**checksum);
}

std::expected<std::vector<Source>, RemoteSrcError> RemoteSrcProject::lock_sources(const LockContext&) const {
    std::string checksum;
    // A checksum given at construction is recorded as it stands, without a request; otherwise the
    // project is read to compute it.
    if (checksum_) {
        checksum = *checksum_;
    } else {
        auto computed = computed_checksum();
        if (!computed) return std::unexpected(computed.error());
        checksum = std::move(*computed);
    }
    return std::vector<Source>{Source{Source::RemoteSrc{url_.href(), std::move(checksum)}}};
}

std::expected<std::optional<StoredChecksum>, RemoteSrcError> RemoteSrcProject::stored_checksum_hex() const {
    auto computed = computed_checksum();
    if (!computed) return std::unexpected(computed.error());
    return StoredChecksum::project(std::move(*computed));
}

bool RemoteSrcProject::probe_invalid() const {
    ask_project_files_ahead();
    bool invalid = false;
    for (std::string_view file : {".project.json", ".meta.json"}) {
        auto url = remote_src_file_url(url_, file);
        if (!url) return true;
        // Both requests are sent, whatever the first one answered; each body is dropped unread.
        auto response = fetcher_->open(*url, project_file_accept);
        // The earlier result is or-ed in, so a 404 for the first file and a 200 for the second
        // still give true.
        invalid = !response || !is_success(response->status) || invalid;
    }
    return invalid;
}

} // namespace bundra::project
