/*
 * Keeps one window of the input and replaces it once all its bytes are consumed; an input already
 * in memory becomes the only window and is used in place. A view from available() into a refilled
 * window holds only until the next refill.
 */
#include "platform/json/byte_reader.hpp"

namespace platform::json {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

} // namespace

ByteReader::ByteReader(ByteSource& source) : source_(source) {
    if (const auto whole = source.contiguous()) {
        data_ = *whole;
        ended_ = true;
        whole_ = true;
    }
}

bool ByteReader::fill() {
    if (ended_) return false;
    if (capturing_) {
        // Saves the recorded tail before the window is overwritten; the recording then goes on
        // from the start of the next window.
        captured_.append(data_.substr(capture_start_));
        capture_start_ = 0;
    }
    offset_ += data_.size();
    storage_.resize(kBufferSize);
    auto count = source_.read(storage_);
    if (!count) {
        failure_ = count.error();
        ended_ = true;
        count = 0;
    } else if (*count == 0) {
        ended_ = true;
    }
    data_ = std::string_view(storage_).substr(0, *count);
    pos_ = 0;
    return !data_.empty();
}

std::string_view ByteReader::available() {
    if (pos_ == data_.size()) fill();
    return data_.substr(pos_);
}

void ByteReader::begin_capture() {
    capturing_ = true;
    capture_start_ = pos_;
    captured_.clear();
}

std::string ByteReader::end_capture() {
    captured_.append(data_.substr(capture_start_, pos_ - capture_start_));
    capturing_ = false;
    return std::move(captured_);
}

} // namespace platform::json
