#include "platform/log/record_hold.hpp"

#include "platform/log/logger.hpp"

#include <utility>

namespace platform::log {
namespace {

thread_local HeldRecords* t_open_hold = nullptr;

} // namespace

void HeldRecords::write() {
    for (const Entry& entry : std::exchange(entries_, {}))
        dispatch(entry.level, entry.target, entry.message);
}

RecordHold::RecordHold(HeldRecords& held) : previous_(std::exchange(t_open_hold, &held)) {}

RecordHold::~RecordHold() { t_open_hold = previous_; }

HeldRecords* RecordHold::current() { return t_open_hold; }

} // namespace platform::log
