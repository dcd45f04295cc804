#pragma once

#include "platform/log/logger.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

// Records kept back rather than written: work done ahead of its turn shows its records at that
// turn, in the order it wrote them, or never when its turn does not come.
class HeldRecords final : public RecordKeeper {
public:
    // Writes every kept record, in order, through the installed logger, and forgets them.
    void write();
    bool empty() const { return entries_.empty(); }

    void keep(Level level, std::string_view target, std::string_view message) override {
        entries_.push_back(Entry{level, std::string(target), std::string(message)});
    }

private:
    struct Entry {
        Level level;
        std::string target;
        std::string message;
    };
    std::vector<Entry> entries_;
};

// While it lives, every record this thread writes goes to `held` instead of the logger. Holds
// nest; the innermost keeps the records.
class RecordHold {
public:
    explicit RecordHold(HeldRecords& held);
    ~RecordHold();
    RecordHold(const RecordHold&) = delete;
    RecordHold& operator=(const RecordHold&) = delete;

private:
    RecordKeeper* previous_;
};

} // namespace platform::log
