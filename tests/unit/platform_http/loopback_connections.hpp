#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test_support {

// A socket listening on 127.0.0.1 at a port of its own, with an accept queue of `backlog`.
inline int listen_on_loopback(int backlog, int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener, backlog), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Reads from `fd` up to the blank line that ends a request head, or until `stop` is set or the
// peer has gone.
inline std::string read_request_head(int fd, const std::atomic<bool>& stop) {
    std::string head;
    char buffer[4096];
    while (!stop && head.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head;
}

// A loopback server that hands each connection, once its request head is in, to `answer` on a
// thread of its own and closes it afterwards. `answer` should return soon after `stopping()`.
class LoopbackConnections {
public:
    using Answer = std::function<void(int fd, const std::string& request_head)>;

    explicit LoopbackConnections(Answer answer) : answer_(std::move(answer)) {
        listener_ = listen_on_loopback(64, port_);
        acceptor_ = std::thread([this] { accept_all(); });
    }
    ~LoopbackConnections() {
        stop_ = true;
        acceptor_.join();
        for (auto& thread : connections_)
            thread.join();
        ::close(listener_);
    }
    LoopbackConnections(const LoopbackConnections&) = delete;
    LoopbackConnections& operator=(const LoopbackConnections&) = delete;

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    bool stopping() const { return stop_; }

    // Writes all of `bytes`; false once the peer has gone.
    static bool send_all(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

private:
    void accept_all() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] {
                answer_(fd, read_request_head(fd, stop_));
                ::close(fd);
            });
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace test_support
