/*
 * Formats progress counters into one pending buffer and writes that buffer to standard error, at
 * once or in batches.
 */
#include "core/operations/build/file_counter.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <unistd.h>

namespace bundra::operations {
namespace {

// Tested after a counter is appended, so the buffer can pass 65536 bytes by part of one counter.
constexpr std::size_t gathered_bytes_bound = 64 * 1024;

} // namespace

FileCounter::FileCounter(std::string_view verb, std::size_t total)
    : verb_(verb), total_(total), live_(::isatty(STDERR_FILENO) == 1) {}

FileCounter::~FileCounter() { flush(); }

void FileCounter::count(std::size_t number) {
    fmt::format_to(std::back_inserter(pending_), "\r{} ({}/{})", verb_, number, total_);
    if (live_ || pending_.size() >= gathered_bytes_bound) flush();
}

void FileCounter::flush(std::string_view text) {
    // Joining `text` to the waiting counters keeps their order and needs one write.
    pending_ += text;
    if (pending_.empty()) return;
    std::fwrite(pending_.data(), 1, pending_.size(), stderr);
    pending_.clear();
}

} // namespace bundra::operations
