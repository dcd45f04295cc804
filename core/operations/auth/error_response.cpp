/*
 * Extracts a readable message from the body of a failed index answer. The body is first made valid
 * UTF-8 and trimmed, then tried as a JSON error record, and the trimmed text itself serves when
 * that fails, so HTML or plain text still reaches the user.
 */
#include "core/operations/auth/error_response.hpp"

#include "platform/json/json_record.hpp"
#include "platform/text/utf8.hpp"
#include "platform/unicode/properties.hpp"

namespace bundra::operations {
namespace {

struct ErrorResponse {
    std::string error;
};

const platform::json::Record<ErrorResponse> kErrorResponse("ErrorResponse",
                                                           {platform::json::required("error", &ErrorResponse::error)});

// Trims every character that Unicode classes as white space, at both ends.
std::string_view trim_white_space(std::string_view text) {
    // These start values form an empty range, so a text of white space alone leaves `begin` past
    // `end` and gives an empty view. For two spaces, `ok` and a newline they become 2 and 4.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // `next_code_point` moves `pos` on, which is why the loop has no step of its own.
        if (!platform::unicode::is_white_space(platform::text::next_code_point(text, pos))) {
            begin = std::min(begin, start);
            end = pos;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

} // namespace

platform::json::Result<std::string> parse_error_response(std::string_view body) {
    auto parsed = platform::json::decode(body, [](platform::json::Decoder& d) { return kErrorResponse.decode(d); });
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return std::move(parsed->error);
}

std::string error_message_from_response_body(std::string_view body) {
    const std::string text = platform::text::to_utf8_lossy(body);
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return "no error details provided";
    // The JSON fault is dropped on purpose here: a body in another format is an expected case and
    // not an error.
    if (auto parsed = parse_error_response(trimmed)) return std::move(*parsed);
    return std::string(trimmed);
}

} // namespace bundra::operations
