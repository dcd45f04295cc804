#pragma once

#include "platform/error/io_error.hpp"
#include "platform/http/body_stream.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace bundra::project {

// The body of a source file's response, read as it arrives: one chunk is held at a time, and the
// next one is received only when a read needs it. A failure to receive comes out of one read
// as an error of the kind Other carrying the client's error; every later read answers 0.
class BodyReader {
public:
    explicit BodyReader(std::unique_ptr<platform::http::BodyStream> stream) : stream_(std::move(stream)) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer);

private:
    std::unique_ptr<platform::http::BodyStream> stream_; // none once the body has ended
    std::string chunk_;
    std::size_t position_ = 0;
};

} // namespace bundra::project
