/*
 * Runs a scripted HTTP server as a child process for tests. The constructor writes the routes as
 * JSON and an empty log into a temporary directory, spawns the Python script with both paths, and
 * reads the port from the child's first output line. From then on the two sides share the pipe to
 * the child's stdin, which holds it open until the destructor, and the log files, which requests()
 * and most_in_flight() read afresh on each call.
 */
#include "tests/support/http_fixture.hpp"

#include "platform/crypto/hex.hpp"
#include "platform/fs/fs_ops.hpp"

#include <cctype>
#include <csignal>
#include <fmt/format.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {
namespace {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += fmt::format("\\u{:04x}", static_cast<int>(c));
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string optional_json_string(const std::optional<std::string>& text) {
    return text ? json_string(*text) : "null";
}

// Each field brings its own leading comma, so the result can be appended after the last fixed
// field and adds nothing when neither option is set.
std::string prefix_route_fields(const HttpFixture::Route& route) {
    std::string out;
    if (route.directory) out += ", \"directory\": " + json_string(*route.directory);
    if (route.git_root) out += ", \"git_root\": " + json_string(*route.git_root);
    return out;
}

std::string routes_json(const std::vector<HttpFixture::Route>& routes) {
    std::string out = "{\"routes\": [";
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const auto& r = routes[i];
        std::string headers;
        for (const auto& [name, value] : r.headers)
            headers += (headers.empty() ? "" : ", ") + json_string(name) + ": " + json_string(value);
        // An unset limit is written as null, which keeps it distinct from 0, a body cut before its
        // first byte.
        const std::string cut_after = r.cut_after ? std::to_string(*r.cut_after) : "null";
        out += fmt::format("{}{{\"path\": {}, \"method\": {}, \"status\": {}, \"headers\": {{{}}}, \"body\": {}, "
                           "\"body_size\": {}, \"delay\": {}, \"authorization\": {}, \"gzip\": {}, "
                           "\"body_encoding\": {}, \"cut_after\": {}, \"gate\": {}, "
                           "\"reset_after_body\": {}{}}}",
                           i == 0 ? "" : ", ", json_string(r.path), json_string(r.method), r.status, headers,
                           json_string(r.body), r.body_size, r.delay_seconds, optional_json_string(r.authorization),
                           r.gzip ? "true" : "false", json_string(r.body_encoding), cut_after, r.gate,
                           r.reset_after_body ? "true" : "false", prefix_route_fields(r));
    }
    return out + "]}";
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

HttpFixture::HttpFixture(std::vector<Route> routes) : dir_(platform::fs::TempDir::create().value()) {
    const std::string routes_path = dir_.path() + "/routes.json";
    const std::string log_path = dir_.path() + "/requests.log";
    platform::fs::fs_write(routes_path, routes_json(routes)).value();
    // The log must exist from the start: requests() unwraps the read, and before the first request
    // it should find an empty file.
    platform::fs::fs_write(log_path, "").value();
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the write end of its own stdin, or it would never see end of file
    // when the destructor closes the parent's end.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string python = QUARVE_PYTHON, script = QUARVE_HTTP_FIXTURE;
    char* argv[] = {python.data(), script.data(), const_cast<char*>(routes_path.c_str()),
                    const_cast<char*>(log_path.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_fd_ = in[1];
    if (rc != 0) throw std::runtime_error("could not start the HTTP fixture");
    // Blocks until the child has printed its port. The parent's copy of the write end is closed by
    // now, so a child that exits early ends the loop, and stoi throws on the empty line.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    port_ = std::stoi(line);
}

// Closing the pipe is the only stop signal, so it has to come before waitpid. Members are
// destroyed after this body, so dir_ outlives the child.
HttpFixture::~HttpFixture() {
    ::close(stdin_fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

HttpFixture::Route HttpFixture::files_route(std::string root, std::optional<std::string> authorization) {
    return Route{.path = "/", .authorization = std::move(authorization), .directory = std::move(root)};
}

std::string HttpFixture::url(std::string_view path, std::string_view host) const {
    return fmt::format("http://{}:{}{}", host, port_, path);
}

std::vector<HttpFixture::LoggedRequest> HttpFixture::requests() const {
    std::vector<LoggedRequest> out;
    std::istringstream log(platform::fs::fs_read_to_string(dir_.path() + "/requests.log").value());
    for (std::string line; std::getline(log, line);) {
        if (line.starts_with("REQUEST ")) {
            // The method starts at 8, after "REQUEST ". For "REQUEST GET /a?b=1" the space is at
            // 11, giving "GET" and "/a?b=1".
            const std::size_t space = line.find(' ', 8);
            out.push_back({line.substr(8, space - 8), line.substr(space + 1), {}, {}});
        } else if (line.starts_with("HEADER ")) {
            const std::size_t colon = line.find(": ");
            // Header and body lines belong to the latest REQUEST line, so one must come before
            // them.
            out.back().headers.emplace_back(line.substr(7, colon - 7), line.substr(colon + 2));
        } else if (line.starts_with("BODYHEX ")) {
            const auto bytes = platform::crypto::hex_decode(line.substr(8)).value();
            out.back().body.assign(bytes.begin(), bytes.end());
        }
    }
    return out;
}

std::vector<std::string> HttpFixture::request_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : requests())
        paths.push_back(request.path);
    return paths;
}

int HttpFixture::most_in_flight() const {
    const auto text = platform::fs::fs_read_to_string(dir_.path() + "/requests.log.in_flight");
    // A count file that cannot be read means 0.
    return text ? std::stoi(*text) : 0;
}

std::string HttpFixture::LoggedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (same_name(n, name)) return v;
    }
    return {};
}

bool HttpFixture::LoggedRequest::has_header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (same_name(n, name)) return true;
    }
    return false;
}

} // namespace test_support
