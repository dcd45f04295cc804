#pragma once

#include "loopback_connections.hpp"

#include <chrono>
#include <map>
#include <mutex>

namespace test_support {

// A thread-per-connection HTTP/1.1 server on loopback that keeps its connections, as most
// application servers do: each request on a connection is answered in turn, `late` after it
// arrived, with its path as the body. It counts the connections it accepted and how often each
// path was asked for. `close_after` ends a connection after that many answers on it (saying so
// in the last answer when `says_close`, else just closing it, as a server whose keep-alive
// timeout ran out does); from its `closing_from`th request on it answers each request with
// `Connection: close`, as a server switched to closing every connection does. `drop_at` reads the
// request of that number on a connection and closes it without an answer, as a server whose
// keep-alive timeout runs out just as a request comes (with a reset when `drop_resets`). Every
// request read counts as asked for, a dropped one too. A HEAD is answered without its body.
class KeepAliveServer {
public:
    struct Options {
        std::chrono::milliseconds late{0};
        std::size_t close_after = SIZE_MAX;
        bool says_close = true;
        std::size_t closing_from = SIZE_MAX;
        std::size_t drop_at = SIZE_MAX;
        bool drop_resets = false;
    };

    explicit KeepAliveServer(Options options)
        : options_(options), connections_([this](int fd, const std::string& head) { serve(fd, head); }) {}
    // Connections the client still keeps are read from until this is set.
    ~KeepAliveServer() { stopping_ = true; }
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    std::string url(std::string_view path) const { return connections_.url(path); }
    std::size_t connections() const {
        std::lock_guard lock(mutex_);
        return connections_seen_;
    }
    std::map<std::string, int> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    // Gives whether the connection is to close after this answer.
    bool answer(int fd, const std::string& head, std::size_t on_connection) {
        const std::size_t path_start = head.find(' ') + 1;
        const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
        std::size_t request = 0;
        {
            std::lock_guard lock(mutex_);
            ++asked_[path];
            request = ++requests_;
        }
        if (on_connection >= options_.drop_at) {
            if (options_.drop_resets) {
                const linger reset{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            return true;
        }
        std::this_thread::sleep_for(options_.late);
        const bool last = on_connection >= options_.close_after;
        const bool says_close = request >= options_.closing_from || (last && options_.says_close);
        const bool head_only = head.starts_with("HEAD ");
        LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) +
                                              (says_close ? "\r\nConnection: close" : "") + "\r\n\r\n" +
                                              (head_only ? "" : path));
        return last || says_close;
    }

    // `LoopbackConnections` hands over the first request head; later ones are read here.
    void serve(int fd, std::string head) {
        {
            std::lock_guard lock(mutex_);
            ++connections_seen_;
        }
        for (std::size_t on_connection = 1; head.find("\r\n\r\n") != std::string::npos; ++on_connection) {
            if (answer(fd, head, on_connection)) return;
            head = read_request_head(fd, stopping_);
        }
    }

    Options options_;
    mutable std::mutex mutex_;
    std::size_t connections_seen_ = 0;
    std::size_t requests_ = 0;
    std::map<std::string, int> asked_;
    std::atomic<bool> stopping_{false};
    LoopbackConnections connections_; // last: its threads use the members above
};

} // namespace test_support
