/*
 * Forwards each piece of text to the file behind the sink and wraps that file's own error in an
 * ErrorPtr.
 */
#include "platform/json/sink.hpp"

namespace platform::json {

std::expected<void, ErrorPtr> AtomicFileSink::write(std::string_view bytes) {
    auto written = file_.write(bytes);
    if (!written) return std::unexpected(make_error<fs::FsIoError>(std::move(written.error())));
    return {};
}

std::expected<void, ErrorPtr> FileSink::write(std::string_view bytes) {
    auto written = file_.write_all(bytes);
    // Only the error's text is kept here, not the error object.
    if (!written) return std::unexpected(make_error<MessageError>(written.error().to_string()));
    return {};
}

} // namespace platform::json
