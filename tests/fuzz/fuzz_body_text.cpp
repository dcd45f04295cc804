#include "platform/http/body_text.hpp"
#include "platform/text/utf8.hpp"

#include "tests/fuzz/fuzz_input.hpp"

// The input is a Content-Type value, a newline, then the body. Whatever the server claims, the
// decoded text is valid UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = quarve_fuzz::text_of(data, size);
    const std::size_t newline = input.find('\n');
    const std::string_view content_type = input.substr(0, newline);
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    (void)platform::http::content_type_charset(content_type);
    const std::string text = platform::http::decode_body_text(body, content_type);
    if (!platform::text::is_valid_utf8(text)) __builtin_trap();
    return 0;
}
