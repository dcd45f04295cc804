#pragma once

#include "platform/log/logger.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace platform::log {

// Keeps every record, for tests that check what was logged.
class CaptureLogger final : public Logger {
public:
    struct Entry {
        Level level;
        std::string target;
        std::string message;
    };

    bool enabled(Level, std::string_view) const override { return true; }
    void log(const Record& record) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace platform::log
