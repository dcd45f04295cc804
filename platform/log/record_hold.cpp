/*
 * Keeps a thread's records in a list and replays them later through dispatch, to the logger or
 * into another hold that the writing thread is in. RecordHold swaps the thread's keeper while it
 * lives, which is what makes dispatch feed a held set. Marks between the records note where holds
 * of other sets began and which records were replayed as one batch; write_with matches the two by
 * set number to put late records in their place.
 */
#include "platform/log/record_hold.hpp"

#include <atomic>
#include <map>
#include <set>
#include <utility>

namespace platform::log {
namespace {

// Starts at 1, so 0, the default in an entry, names no set. Relaxed order is enough, as only
// uniqueness matters.
std::uint64_t next_held_number() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Marks a batch of held records as one, so that a hold the writer is in can tell it apart.
class BatchMarks {
public:
    // The keeper is remembered so that the end mark reaches the one that got the begin mark.
    explicit BatchMarks(std::uint64_t number) : keeper_(thread_record_keeper()) {
        if (keeper_) keeper_->batch_began(number);
    }
    ~BatchMarks() {
        if (keeper_) keeper_->batch_ended();
    }
    BatchMarks(const BatchMarks&) = delete;
    BatchMarks& operator=(const BatchMarks&) = delete;

private:
    RecordKeeper* keeper_;
};

} // namespace

HeldRecords::HeldRecords() : number_(next_held_number()) {}

void HeldRecords::keep(Level level, std::string_view target, std::string_view message) {
    entries_.push_back(Entry{Kind::Record, level, std::string(target), std::string(message)});
    // Marks are not counted, so a set with marks alone is still empty().
    ++records_;
}

void HeldRecords::hold_began(std::uint64_t held) { entries_.push_back(Entry{.kind = Kind::HoldBegan, .held = held}); }

void HeldRecords::batch_began(std::uint64_t held) { entries_.push_back(Entry{.kind = Kind::BatchBegan, .held = held}); }

void HeldRecords::batch_ended() { entries_.push_back(Entry{.kind = Kind::BatchEnded}); }

void HeldRecords::write_entries(const std::vector<Entry>& entries, std::size_t begin, std::size_t end) {
    // Marks matter only to a keeper; when records go straight to the logger they are dropped.
    RecordKeeper* const keeper = thread_record_keeper();
    for (std::size_t i = begin; i < end; ++i) {
        const Entry& entry = entries[i];
        switch (entry.kind) {
        case Kind::Record: dispatch(entry.level, entry.target, entry.message); break;
        case Kind::HoldBegan:
            if (keeper) keeper->hold_began(entry.held);
            break;
        case Kind::BatchBegan:
            if (keeper) keeper->batch_began(entry.held);
            break;
        case Kind::BatchEnded:
            if (keeper) keeper->batch_ended();
            break;
        }
    }
}

void HeldRecords::write() {
    // Moved out first: if this set were the thread's own keeper, the replay would append to
    // entries_ while reading it.
    const std::vector<Entry> entries = std::exchange(entries_, {});
    records_ = 0;
    const BatchMarks marks(number_);
    write_entries(entries, 0, entries.size());
}

// Example: these entries are record a, the start of hold 7, record b; `later` caught record x and
// a batch of set 7 with record y. The order written is x, a, y, b.
void HeldRecords::write_with(HeldRecords& later) {
    const std::vector<Entry> entries = std::exchange(entries_, {});
    const std::vector<Entry> caught = std::exchange(later.entries_, {});
    records_ = later.records_ = 0;
    std::set<std::uint64_t> placed;
    for (const Entry& entry : entries)
        if (entry.kind == Kind::HoldBegan) placed.insert(entry.held);
    const BatchMarks marks(number_);
    // The outermost batches of `caught` whose sets began here wait for their place, marks and
    // all; the rest is written now, in order.
    std::multimap<std::uint64_t, std::pair<std::size_t, std::size_t>> waiting;
    // Counts nested batches, so that an inner batch moves with its outermost one, which starts at
    // `opened`.
    std::size_t depth = 0;
    std::size_t opened = 0;
    for (std::size_t i = 0; i < caught.size(); ++i) {
        const Kind kind = caught[i].kind;
        if (depth == 0 && kind == Kind::BatchBegan) {
            opened = i;
            depth = 1;
        } else if (depth == 0) {
            // An end mark without its beginning is left out, to keep the marks passed on paired.
            if (kind != Kind::BatchEnded) write_entries(caught, i, i + 1);
        } else if (kind == Kind::BatchBegan) {
            ++depth;
        } else if (kind == Kind::BatchEnded && --depth == 0) {
            if (placed.contains(caught[opened].held))
                waiting.emplace(caught[opened].held, std::pair{opened, i + 1});
            else
                write_entries(caught, opened, i + 1);
        }
    }
    // A batch that never ended is written now, whatever its set.
    if (depth > 0) write_entries(caught, opened, caught.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        write_entries(entries, i, i + 1);
        if (entries[i].kind != Kind::HoldBegan) continue;
        const auto [first, last] = waiting.equal_range(entries[i].held);
        for (auto batch = first; batch != last; ++batch)
            write_entries(caught, batch->second.first, batch->second.second);
        // Erased so that a second hold of the same set does not write its batches again.
        waiting.erase(entries[i].held);
    }
}

// The set is not owned and must outlive the hold. The note goes straight to the previous keeper,
// as the swap has already happened.
RecordHold::RecordHold(HeldRecords& held) : previous_(keep_thread_records(&held)) {
    if (previous_) previous_->hold_began(held.number());
}

// Restores the keeper seen at construction, so nested holds must end in reverse order, on the
// thread that began them.
RecordHold::~RecordHold() { keep_thread_records(previous_); }

} // namespace platform::log
