#pragma once

#include "platform/fs/file.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace platform::http {

// A response body received ahead of need, kept in an unnamed temporary file rather than in
// memory: nobody else can open it, and the system removes it when it is closed, also when the
// process is killed, so nothing received ahead outlives the client.
class BodySpool {
public:
    // None when no such file can be made; the request is then simply not made ahead.
    static std::optional<BodySpool> create();

    // False when the bytes could not be kept.
    bool append(std::string_view chunk);
    std::uint64_t size() const { return size_; }
    // Hands the bytes over from the start in blocks until `consumer` refuses one; false when
    // they could not be read back.
    bool replay(const std::function<bool(std::string_view)>& consumer) const;

private:
    explicit BodySpool(fs::File file) : file_(std::move(file)) {}

    fs::File file_;
    std::uint64_t size_ = 0;
};

} // namespace platform::http
