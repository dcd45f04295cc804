#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/file.hpp"

#include <expected>
#include <string_view>

namespace platform::json {

// Where the writer sends its text, piece by piece.
class Sink {
public:
    virtual ~Sink() = default;
    virtual std::expected<void, ErrorPtr> write(std::string_view bytes) = 0;
};

// Into a file that replaces its target only when the caller commits it.
class AtomicFileSink final : public Sink {
public:
    explicit AtomicFileSink(fs::AtomicFileWriter& file) : file_(file) {}
    std::expected<void, ErrorPtr> write(std::string_view bytes) override;

private:
    fs::AtomicFileWriter& file_;
};

// Into an open file, at its current offset. A failure shows the operating-system text.
class FileSink final : public Sink {
public:
    explicit FileSink(fs::File& file) : file_(file) {}
    std::expected<void, ErrorPtr> write(std::string_view bytes) override;

private:
    fs::File& file_;
};

} // namespace platform::json
