/*
 * Copies records into a list under a mutex, so that several threads may log while a test reads;
 * readers get copies, not references into the list.
 */
#include "platform/log/capture_logger.hpp"

namespace platform::log {

void CaptureLogger::log(const Record& record) {
    std::lock_guard lock(mutex_);
    // The record holds views, so its texts are copied to outlive the call.
    entries_.push_back({record.level, std::string(record.target), std::string(record.message)});
}

std::vector<CaptureLogger::Entry> CaptureLogger::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CaptureLogger::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        out.push_back(e.message);
    return out;
}

} // namespace platform::log
