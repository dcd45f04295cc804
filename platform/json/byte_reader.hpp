#pragma once

#include "platform/json/byte_source.hpp"
#include "platform/json/json_error.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::json {

// A buffered pull over a byte source that knows the position of the last byte it pulled.
// Peeking pulls a byte: the position counts it, as a streaming reader that has seen it would.
class ByteReader {
public:
    static constexpr int kEnd = -1;

    explicit ByteReader(ByteSource& source);

    // The next byte without consuming it, or kEnd at the end of the input or after a failure.
    int peek() {
        if (pos_ == data_.size() && !fill()) return kEnd;
        const auto byte = static_cast<unsigned char>(data_[pos_]);
        if (!peeked_) {
            peeked_ = true;
            if (byte == '\n') {
                ++line_;
                line_start_ = offset_ + pos_ + 1;
            }
        }
        return byte;
    }
    // Consumes the byte that peek() returned.
    void discard() {
        ++pos_;
        peeked_ = false;
    }
    int next() {
        const int byte = peek();
        if (byte != kEnd) discard();
        return byte;
    }

    // The buffered bytes from the current one on, filling the buffer when it is empty.
    std::string_view available();
    // Consumes `count` bytes of available(), none of which is a line feed.
    void advance(std::size_t count) {
        pos_ += count;
        peeked_ = false;
    }

    Position position() const { return {line_, offset_ + pos_ + (peeked_ ? 1 : 0) - line_start_}; }
    // The failure of the source that ended the input early, if any.
    const ErrorPtr& failure() const { return failure_; }

    // A place in the input the reader can go back to, when it holds the whole input in memory.
    struct Place {
        std::size_t pos;
        std::size_t line;
        std::size_t line_start;
        bool peeked;
    };
    bool holds_whole_input() const { return whole_; }
    Place place() const { return {pos_, line_, line_start_, peeked_}; }
    // Back to a place taken earlier; only while holds_whole_input().
    void go_back(const Place& place) {
        pos_ = place.pos;
        line_ = place.line;
        line_start_ = place.line_start;
        peeked_ = place.peeked;
    }

    // Records the consumed bytes from the current one on, until end_capture().
    void begin_capture();
    std::string end_capture();

private:
    bool fill();

    ByteSource& source_;
    std::string storage_;
    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t offset_ = 0; // bytes of the input before data_
    bool peeked_ = false;
    bool ended_ = false;
    bool whole_ = false;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    ErrorPtr failure_;
    bool capturing_ = false;
    std::size_t capture_start_ = 0;
    std::string captured_;
};

} // namespace platform::json
