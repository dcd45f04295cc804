#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bundra::operations {

// The "\r{verb} ({i}/{n})" counters a command writes to standard error, one per file. On a
// terminal each is written at once and overwrites the last; otherwise they are gathered and
// written together, the same bytes in far fewer writes, before the next log record (call
// `flush`), past a size bound, and at the latest when the counter goes away.
class FileCounter {
public:
    FileCounter(std::string_view verb, std::size_t total);
    ~FileCounter();
    FileCounter(const FileCounter&) = delete;
    FileCounter& operator=(const FileCounter&) = delete;

    // The counter of the `number`th file (counted from 1).
    void count(std::size_t number);
    // Writes the gathered counters, and then `text`.
    void flush(std::string_view text = {});

private:
    std::string verb_;
    std::size_t total_;
    bool live_;
    std::string pending_;
};

} // namespace bundra::operations
