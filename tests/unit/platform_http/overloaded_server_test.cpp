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
#include <optional>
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
// Once it has accepted `pause_after` connections it stops accepting for `pause`, so that its
// queue overflows again. For each connection it notes the client's port, how many client
// connections were open then, and the path asked for (empty when no request came).
class NarrowServer {
public:
    struct Accepted {
        int client_port = 0;
        std::size_t open = 0;
        std::chrono::steady_clock::time_point at;
        std::string path;
    };

    explicit NarrowServer(std::size_t first_burst, std::size_t pause_after = SIZE_MAX,
                          std::chrono::milliseconds pause = 0ms)
        : first_burst_(first_burst), pause_after_(pause_after), pause_(pause) {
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
            Accepted connection{
                ntohs(peer.sin_port), client_sockets_to(port_).size(), std::chrono::steady_clock::now(), {}};
            connection.path = requested_path(fd);
            // Noted before it is answered: once the client has its last answer, every
            // connection is on the list.
            std::unique_lock lock(mutex_);
            accepted_.push_back(connection);
            const bool pause_now = accepted_.size() == pause_after_;
            lock.unlock();
            if (!connection.path.empty()) answer(fd, connection.path);
            ::close(fd);
            if (pause_now) std::this_thread::sleep_for(pause_);
        }
    }

    // The path the request on `fd` asks for; empty when no whole request came.
    std::string requested_path(int fd) {
        const std::string head = test_support::read_request_head(fd, stop_);
        if (head.find("\r\n\r\n") == std::string::npos) return "";
        const std::size_t path_start = head.find(' ') + 1;
        return head.substr(path_start, head.find(' ', path_start) - path_start);
    }

    static void answer(int fd, const std::string& path) {
        std::this_thread::sleep_for(2ms); // a slow server
        test_support::LoopbackConnections::send_all(
            fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n" + path);
    }

    std::size_t first_burst_;
    std::size_t pause_after_;
    std::chrono::milliseconds pause_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Accepted> accepted_;
    std::thread serving_;
};

// Watches the client's connections to `port` until stopped: the ports of those whose SYN went
// unanswered for a while, which on loopback only a SYN the kernel dropped does (it sends it again
// after a second), and when the first of them stopped waiting, given up by the client or
// connected by the kernel's retry.
class RetryWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit RetryWatch(int port)
        : watching_([this, port] {
              std::map<int, Clock::time_point> connecting_since;
              while (!stop_) {
                  const auto now = Clock::now();
                  std::set<int> connecting;
                  for (const ClientSocket& socket : client_sockets_to(port)) {
                      if (!socket.connecting) continue;
                      connecting.insert(socket.local_port);
                      const auto since = connecting_since.try_emplace(socket.local_port, now).first->second;
                      if (now - since >= kDropped) retried_.insert(socket.local_port);
                  }
                  if (!first_settled_at_ && std::ranges::any_of(retried_, [&connecting](int dropped) {
                          return !connecting.contains(dropped);
                      }))
                      first_settled_at_ = now;
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    ~RetryWatch() { stop(); }
    void stop() {
        stop_ = true;
        if (watching_.joinable()) watching_.join();
    }
    // A starved watching thread (a loaded machine) can look too seldom to see a connection wait
    // for the kernel's retry: such a run shows nothing of how the client met the drops, and a test
    // runs again, up to this many times in all.
    static constexpr int kRuns = 3;

    // Read once stopped.
    const std::set<int>& retried() const { return retried_; }
    bool missed_every_drop() const { return retried_.empty(); }
    std::optional<Clock::time_point> first_settled_at() const { return first_settled_at_; }

private:
    // Shorter than the client waits before it gives a connection up.
    static constexpr auto kDropped = 15ms;

    std::atomic<bool> stop_{false};
    std::set<int> retried_;
    std::optional<Clock::time_point> first_settled_at_;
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
    for (int run = 1;; ++run) {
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
        if (watch.missed_every_drop()) {
            if (run < RetryWatch::kRuns) continue;
            GTEST_SKIP() << "the watch saw no dropped connection in " << RetryWatch::kRuns << " runs";
        }
        // After the first connection that the kernel dropped stopped waiting (given up by the client or
        // connected by the kernel's retry), and the few started with it, the client keeps fewer open
        // than it began with.
        const auto settled_at = watch.first_settled_at();
        ASSERT_TRUE(settled_at) << "no dropped connection stopped waiting";
        const auto first_retried = std::ranges::find_if(
            accepted, [&settled_at](const auto& connection) { return connection.at >= *settled_at; });
        const auto after_cut = first_retried + std::min<std::ptrdiff_t>(start, accepted.end() - first_retried);
        for (auto connection = after_cut; connection != accepted.end(); ++connection)
            EXPECT_LT(connection->open, start) << "connection " << connection - accepted.begin();
        return;
    }
}

// A server that stops accepting for a while once it has answered the first requests: its queue
// full, the kernel drops the connections past it, and would send each again only a second later.
// The client gives up such a connection while nothing of its request was sent and makes it
// afresh, so a connection the server never accepted was opened; yet each request reaches the
// server exactly once, and every answer is the one a client sending them one at a time gets.
TEST(HttpOriginLimit, AConnectionTheServerDroppedIsMadeAfreshWithItsRequestSentOnce) {
    constexpr std::size_t first = 2; // taught the client that the server closes its connections
    constexpr int requests = 16;
    for (int run = 1;; ++run) {
        NarrowServer server(0, first, 150ms);
        RetryWatch watch(server.port());
        const Client client = build_http_client().value();
        const auto request = [&](const std::string& path) {
            return Request{Method::Get, server.url(path), {}, std::nullopt, {}};
        };
        for (std::size_t i = 0; i < first; ++i)
            ASSERT_EQ(client.send(request("/first" + std::to_string(i))).value().body, "/first" + std::to_string(i));
        for (int i = 0; i < requests; ++i)
            client.prefetch(request("/" + std::to_string(i)));
        for (int i = 0; i < requests; ++i) {
            const auto answer = client.send(request("/" + std::to_string(i)));
            ASSERT_TRUE(answer) << answer.error().message();
            EXPECT_EQ(answer->body, "/" + std::to_string(i));
        }
        watch.stop();
        std::map<std::string, int> sent;
        std::set<int> accepted_ports;
        for (const auto& connection : server.accepted()) {
            if (!connection.path.empty()) ++sent[connection.path];
            accepted_ports.insert(connection.client_port);
        }
        EXPECT_EQ(sent.size(), first + requests);
        for (const auto& [path, times] : sent)
            EXPECT_EQ(times, 1) << path;
        if (watch.missed_every_drop()) {
            if (run < RetryWatch::kRuns) continue;
            GTEST_SKIP() << "the watch saw no dropped connection in " << RetryWatch::kRuns << " runs";
        }
        const auto made_afresh = std::ranges::count_if(
            watch.retried(), [&accepted_ports](int port) { return !accepted_ports.contains(port); });
        EXPECT_GT(made_afresh, 0) << "no dropped connection was made afresh";
        return;
    }
}

} // namespace
} // namespace platform::http
