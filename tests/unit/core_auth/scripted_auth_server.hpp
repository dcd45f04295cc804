#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bundra::auth::testing {

// A loopback HTTP server whose answer depends on the request's Authorization header, for the
// credential fallbacks that a fixed answer per path cannot show. Every connection is closed
// after one answer.
class ScriptedAuthServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string accept;
        std::optional<std::string> authorization;
    };
    struct Answer {
        int status = 200;
        std::optional<std::string> content_type = "application/json";
        std::optional<std::string> location = std::nullopt;
    };
    using Script = std::function<Answer(const Request&)>;

    explicit ScriptedAuthServer(Script script);
    ~ScriptedAuthServer();
    ScriptedAuthServer(const ScriptedAuthServer&) = delete;
    ScriptedAuthServer& operator=(const ScriptedAuthServer&) = delete;

    std::string url(std::string_view path) const;
    std::vector<Request> requests() const;

private:
    void serve();
    void answer(int connection);

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

} // namespace bundra::auth::testing
