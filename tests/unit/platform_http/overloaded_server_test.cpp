#include "platform/http/client.hpp"
#include "platform/http/origin_limit.hpp"

#include "loopback_connections.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace platform::http {
namespace {

using namespace std::chrono_literals;

struct ClientSocket {
    int local_port = 0;
    bool connecting = false; // its SYN sent, no answer yet
};

// The client's connections to `port` that are open or being opened, from the kernel's table:
// the server cannot see those the kernel dropped for it.
std::vector<ClientSocket> client_sockets_to(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    std::vector<ClientSocket> sockets;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto port_of = [](const std::string& address) {
            const auto colon = address.find(':');
            return colon == std::string::npos ? -1 : std::stoi(address.substr(colon + 1), nullptr, 16);
        };
        if (port_of(remote) != port || (state != "01" && state != "02")) continue; // established, SYN sent
        sockets.push_back({port_of(local), state == "02"});
    }
    return sockets;
}

// A server that takes little at once: an accept queue of one and an accept loop that serves each
// connection to its end before it accepts the next (HTTP/1.0, the body is the path). It accepts
// nothing until the client has opened its first few connections, so that the queue overflows
// then; connections past what the queue holds are dropped by the kernel and wait for its retry.
// For each connection it notes the client's port and how many client connections were open then.
class NarrowServer {
public:
    struct Accepted {
        int client_port = 0;
        std::size_t open = 0;
    };

    explicit NarrowServer(std::size_t first_burst) : first_burst_(first_burst) {
        listener_ = test_support::listen_on_loopback(1, port_);
        serving_ = std::thread([this] { serve(); });
    }
    ~NarrowServer() {
        stop_ = true;
        serving_.join();
        ::close(listener_);
    }
    NarrowServer(const NarrowServer&) = delete;
    NarrowServer& operator=(const NarrowServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<Accepted> accepted() const {
        std::lock_guard lock(mutex_);
        return accepted_;
    }

private:
    void serve() {
        while (!stop_ && client_sockets_to(port_).size() < first_burst_)
            std::this_thread::sleep_for(1ms);
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            const int fd = ::accept(listener_, reinterpret_cast<sockaddr*>(&peer), &length);
            if (fd < 0) continue;
            {
                std::lock_guard lock(mutex_);
                accepted_.push_back({ntohs(peer.sin_port), client_sockets_to(port_).size()});
            }
            answer(fd);
            ::close(fd);
        }
    }

    void answer(int fd) {
        const std::string head = test_support::read_request_head(fd, stop_);
        if (head.find("\r\n\r\n") == std::string::npos) return;
        std::this_thread::sleep_for(2ms); // a slow server
        const std::size_t path_start = head.find(' ') + 1;
        const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
        test_support::LoopbackConnections::send_all(
            fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n" + path);
    }

    std::size_t first_burst_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Accepted> accepted_;
    std::thread serving_;
};

// Watches the client's connections to `port` until stopped: the ports of those whose SYN went
// unanswered for half a second, which on loopback only a SYN the kernel dropped does (it sends it
// again after a second).
class RetryWatch {
public:
    explicit RetryWatch(int port)
        : watching_([this, port] {
              std::map<int, std::chrono::steady_clock::time_point> connecting_since;
              while (!stop_) {
                  const auto now = std::chrono::steady_clock::now();
                  for (const ClientSocket& socket : client_sockets_to(port)) {
                      if (!socket.connecting) continue;
                      const auto since = connecting_since.try_emplace(socket.local_port, now).first->second;
                      if (now - since >= 500ms) retried_.insert(socket.local_port);
                  }
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    ~RetryWatch() { stop(); }
    void stop() {
        stop_ = true;
        if (watching_.joinable()) watching_.join();
    }
    // Read once stopped.
    bool retried(int port) const { return retried_.contains(port); }

private:
    std::atomic<bool> stop_{false};
    std::set<int> retried_;
    std::thread watching_;
};

// Requests asked for ahead, as a lock asks them, against a server whose accept queue overflows:
// every answer is the one a client sending them one at a time gets (nothing fails, nothing is
// retried by us), and the client keeps only a few connections open at once, fewer once one of
// them needed the kernel's retry, instead of its whole window of requests ahead, which would
// wait for retry after retry (past the connect time-out).
TEST(HttpOriginLimit, RequestsAheadToANarrowServerAdaptToWhatItTakes) {
    constexpr int requests = 48;
    constexpr std::size_t start = detail::OriginLimit::kStart;
    NarrowServer server(start);
    RetryWatch watch(server.port());
    const Client client = build_http_client().value();
    ASSERT_GE(client.settings().max_requests_ahead, 32u);
    const auto request = [&](int i) {
        return Request{Method::Get, server.url("/" + std::to_string(i)), {}, std::nullopt, {}};
    };
    for (int i = 0; i < requests; ++i)
        client.prefetch(request(i));
    for (int i = 0; i < requests; ++i) {
        const auto answer = client.send(request(i));
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(answer->body, "/" + std::to_string(i));
    }
    watch.stop();
    const auto accepted = server.accepted();
    ASSERT_EQ(accepted.size(), static_cast<std::size_t>(requests));
    for (const auto& connection : accepted)
        EXPECT_LE(connection.open, start);
    // After the first connection that needed the kernel's retry, and the few started with it, the
    // client keeps fewer open than it began with.
    const auto first_retried =
        std::ranges::find_if(accepted, [&watch](const auto& connection) { return watch.retried(connection.client_port); });
    ASSERT_NE(first_retried, accepted.end()) << "the server's queue never overflowed";
    const auto after_cut = first_retried + std::min<std::ptrdiff_t>(start, accepted.end() - first_retried);
    for (auto connection = after_cut; connection != accepted.end(); ++connection)
        EXPECT_LT(connection->open, start) << "connection " << connection - accepted.begin();
}

} // namespace
} // namespace platform::http
