#pragma once

#include "platform/fs/temp_dir.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// A scripted HTTP server on 127.0.0.1 (tests/tools/http_fixture.py), stopped when the value
// goes away. "{port}" in header values and bodies becomes the server's port. Besides scripted
// answers it serves a directory's files or git repositories below a path prefix.
class HttpFixture {
public:
    struct Route {
        std::string path;
        std::string method = "GET";
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers{};
        std::string body{};
        std::size_t body_size = 0; // extra "x" bytes after `body`
        double delay_seconds = 0;
        // When set, the route answers only requests with exactly this Authorization header.
        std::optional<std::string> authorization{};
        // When set, the body is sent gzip-compressed with `Content-Encoding: gzip`.
        bool gzip = false;
        // The charset the body text is encoded in (a Python codec name); UTF-8 when empty.
        std::string body_encoding{};
        // When set, only this many bytes of the body are sent (the announced length stays that
        // of the whole body) before the connection is closed.
        std::optional<std::size_t> cut_after{};
        // When set, the answer waits until this many requests of routes with a gate have arrived
        // (so only requests that run together get through), or is a 504 after 30 seconds.
        std::size_t gate = 0;
        // When set, the request (its body included) is read and logged, and the connection is
        // then reset without an answer.
        bool reset_after_body = false;
        // When set, `path` (ending in "/") is a prefix and GET and HEAD requests under it get the
        // files below this directory, byte for byte. With `authorization`, other requests under
        // the prefix get a 401 page.
        std::optional<std::string> directory{};
        // When set, `path` (ending in "/") is a prefix and `git http-backend` serves the
        // repositories below this directory under it. With `authorization`, other requests get a
        // 401 with a Basic challenge.
        std::optional<std::string> git_root{};
    };
    // Every path answered from the files below `root`.
    static Route files_route(std::string root, std::optional<std::string> authorization = std::nullopt);

    struct LoggedRequest {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The value of the first header of that name (any case), or empty.
        std::string header(std::string_view name) const;
        bool has_header(std::string_view name) const;
    };

    explicit HttpFixture(std::vector<Route> routes);
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path, std::string_view host = "127.0.0.1") const;
    std::vector<LoggedRequest> requests() const;
    // The paths (with their queries) of the requests, in the order they came.
    std::vector<std::string> request_paths() const;
    // The most requests the server held at once so far, each from its arrival until its answer
    // went out: more than one only where a client had several in flight together.
    int most_in_flight() const;

private:
    platform::fs::TempDir dir_;
    int pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
};

} // namespace test_support
