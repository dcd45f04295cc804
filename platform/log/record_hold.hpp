#pragma once

#include "platform/log/logger.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

// Records kept back rather than written: work done ahead of its turn shows its records at that
// turn, in the order it wrote them, or never when its turn does not come.
//
// Work held may hold some of its records apart for a later turn of their own (a fetch read ahead
// within a reading read ahead). Each held set has a number, kept when it moves; where a hold of
// another set began within these is noted, so that a replay can put that set's records, once
// written, where they would have come (`write_with`).
class HeldRecords final : public RecordKeeper {
public:
    HeldRecords();

    // Writes every kept record, in order, through the installed logger, and forgets them.
    void write();
    // The same, with the records `later` caught where the held sets they came from began within
    // these; those of sets that began elsewhere, and those of no set, go first. Forgets both.
    void write_with(HeldRecords& later);
    bool empty() const { return records_ == 0; }
    std::uint64_t number() const { return number_; }

    void keep(Level level, std::string_view target, std::string_view message) override;
    void hold_began(std::uint64_t held) override;
    void batch_began(std::uint64_t held) override;
    void batch_ended() override;

private:
    enum class Kind { Record, HoldBegan, BatchBegan, BatchEnded };
    struct Entry {
        Kind kind;
        Level level = Level::Trace;
        std::string target{};
        std::string message{};
        std::uint64_t held = 0; // the set a mark is about
    };

    // Writes the records of `entries` from `begin` to `end`, passing the marks on to a hold
    // the writing thread is in.
    static void write_entries(const std::vector<Entry>& entries, std::size_t begin, std::size_t end);

    std::uint64_t number_;
    std::vector<Entry> entries_;
    std::size_t records_ = 0;
};

// While it lives, every record this thread writes goes to `held` instead of the logger. Holds
// nest; the innermost keeps the records, and the one it sits in notes where it began.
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
