#pragma once

#include "platform/http/client.hpp"
#include "platform/http/http_error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::project {

// What a finished response said about itself.
struct ResponseHead {
    int status = 0;
    std::string url; // the final URL, after redirects
    std::optional<std::uint64_t> content_length{};
};

// Receives a body chunk by chunk as it arrives; returning false stops the transfer.
using ChunkSink = std::function<bool(std::string_view chunk)>;

// The one logical GET of a remote project's file: the operation's client with the credentials
// its policy chooses for the URL. Every
// response comes back whatever its status; only a failure to get one is an error. The remote
// kinds take it from their creator, so they never know how credentials are chosen.
class RemoteFetcher {
public:
    virtual ~RemoteFetcher() = default;

    // The whole response, body included.
    virtual std::expected<platform::http::Response, platform::http::HttpError> get(const std::string& url,
                                                                                   std::string_view accept) const = 0;
    // The body goes to `sink` while it arrives and is never held whole; the head comes back at
    // the end. Only the body of a status from 200 to 299 reaches `sink`, after `start` (when
    // given) has heard of the response. A sink that stops the transfer makes it fail with
    // `BodyRejected`.
    virtual std::expected<ResponseHead, platform::http::HttpError>
    get_streaming(const std::string& url, std::string_view accept, const ChunkSink& sink,
                  const platform::http::StartSink& start = {}) const = 0;
    // The head of the response, its body left unread in `body_stream`: taken chunk by chunk by
    // the caller, or dropped unread.
    virtual std::expected<platform::http::Response, platform::http::HttpError> open(const std::string& url,
                                                                                    std::string_view accept) const = 0;
    // Starts the request a later `get` of the same URL and Accept value will make, so that
    // several run at once; that `get` then answers as if it had sent it itself. A fetcher may
    // start nothing. False when the requests made ahead leave no room now: asking again later
    // may start it.
    virtual bool prefetch(const std::string& url, std::string_view accept) const {
        (void)url;
        (void)accept;
        return true;
    }
    // Starts the request a later `open` of the same URL and Accept value will make, its body left
    // unread for that `open`, so that several run at once. A fetcher may start nothing.
    virtual void prefetch_open(const std::string& url, std::string_view accept) const {
        (void)url;
        (void)accept;
    }
    // Whether `prefetch` of the URL starts a request when there is room, rather than leaving it
    // to the later `get`: only then may an answer be read ahead of its turn at no extra cost.
    virtual bool starts_ahead(const std::string& url, std::string_view accept) const {
        (void)url;
        (void)accept;
        return false;
    }
    // Whether the whole answer of the request `prefetch` started for the URL is in: a `get` of it
    // now waits for nothing.
    virtual bool answered_ahead(const std::string& url) const {
        (void)url;
        return false;
    }
    // Starts the request a later `get_streaming` of the same URL and Accept value will make (a
    // download), its body kept aside in a temporary file of at most `max_bytes` until then. A
    // fetcher may start nothing.
    virtual void prefetch_download(const std::string& url, std::string_view accept, std::uint64_t max_bytes) const {
        (void)url;
        (void)accept;
        (void)max_bytes;
    }
    // Drops what `prefetch` or `prefetch_download` started for `url`, so that a later call asks afresh.
    virtual void abandon_prefetch(const std::string& url) const { (void)url; }
};

// The Accept headers of the remote kinds' requests.
inline constexpr std::string_view project_file_accept = "application/vnd.github.raw, application/json, text/plain";
inline constexpr std::string_view source_file_accept =
    "application/vnd.github.raw, text/plain, application/octet-stream";
inline constexpr std::string_view kpar_accept = "application/zip, application/octet-stream, application/vnd.github.raw";

} // namespace bundra::project
