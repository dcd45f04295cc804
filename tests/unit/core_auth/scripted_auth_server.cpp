/*
 * Serves scripted answers over loopback sockets, one connection at a time, on a thread of its own.
 * The constructor binds the socket and learns its port before the thread starts, so url() works as
 * soon as the object exists. For each connection the thread reads the request head, records it
 * under the mutex, asks the script for an answer and closes. The destructor shuts the listener
 * down to end the loop, then joins.
 */
#include "tests/unit/core_auth/scripted_auth_server.hpp"

#include "platform/http/status_text.hpp"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bundra::auth::testing {

namespace {

std::string read_head(int connection) {
    std::string head;
    char buffer[1024];
    // The blank line can be split between two reads, so the search covers all the text gathered so
    // far. If the peer closes early, the partial head is returned.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return head;
}

std::optional<std::string> header_value(const std::string& head, std::string_view name) {
    // Starting at the first line end skips the request line.
    std::size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", line + 2);
        const std::string text = head.substr(line + 2, end - line - 2);
        const std::size_t colon = text.find(':');
        // Case is ignored, and the colon must follow the name directly: for `Accept` it has to be
        // at index 6, which rules out `Accept-Encoding`.
        if (colon != std::string::npos && strncasecmp(text.c_str(), name.data(), name.size()) == 0 &&
            colon == name.size())
            return text.substr(text.find_first_not_of(' ', colon + 1));
        line = end;
    }
    return std::nullopt;
}

} // namespace

ScriptedAuthServer::ScriptedAuthServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left zero, so the system picks a free one and getsockname reads it back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedAuthServer::~ScriptedAuthServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // The thread uses script_ and requests_, so it must end before they are destroyed.
    thread_.join();
}

std::string ScriptedAuthServer::url(std::string_view path) const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path);
}

std::vector<ScriptedAuthServer::Request> ScriptedAuthServer::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

void ScriptedAuthServer::serve() {
    for (;;) {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        answer(connection);
        ::close(connection);
    }
}

void ScriptedAuthServer::answer(int connection) {
    const std::string head = read_head(connection);
    const std::size_t space = head.find(' ');
    const std::size_t second = head.find(' ', space + 1);
    if (space == std::string::npos || second == std::string::npos) return;
    // `GET /a HTTP/1.1` has spaces at 3 and 6, giving the method `GET` and the path `/a`.
    Request request{head.substr(0, space), head.substr(space + 1, second - space - 1),
                    header_value(head, "Accept").value_or(""), header_value(head, "Authorization")};
    {
        // Recorded before the answer goes out, so a client that has its response will find its
        // request in requests(). The lock is released before the script runs.
        std::lock_guard guard(mutex_);
        requests_.push_back(request);
    }
    const Answer answer = script_(request);
    std::string response = fmt::format("HTTP/1.1 {}\r\nContent-Length: 0\r\nConnection: close\r\n",
                                       platform::http::status_text(answer.status));
    if (answer.content_type) response += fmt::format("Content-Type: {}\r\n", *answer.content_type);
    if (answer.location) response += fmt::format("Location: {}\r\n", *answer.location);
    response += "\r\n";
    ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
}

} // namespace bundra::auth::testing
