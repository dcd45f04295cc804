#include "platform/log/record_hold.hpp"

#include <utility>

namespace platform::log {

void HeldRecords::write() {
    for (const Entry& entry : std::exchange(entries_, {}))
        dispatch(entry.level, entry.target, entry.message);
}

RecordHold::RecordHold(HeldRecords& held) : previous_(keep_thread_records(&held)) {}

RecordHold::~RecordHold() { keep_thread_records(previous_); }

} // namespace platform::log
