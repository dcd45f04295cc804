/*
 * Turns a response body into UTF-8 text. The charset is settled first, from the Content-Type value
 * or from a byte-order mark, which overrides it. A charset other than UTF-8 goes through an ICU
 * converter opened for that one call. When ICU cannot open it or the conversion fails, the same
 * bytes take the lossy UTF-8 path, so in reading a response only receiving the body can give an
 * error.
 */
#include "platform/http/body_text.hpp"

#include "platform/text/ascii.hpp"
#include "platform/text/utf8.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>

namespace platform::http {

namespace {

// Longer than any charset name in use; a longer text is no charset.
constexpr std::size_t max_charset_length = 64;

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

struct ByteOrderMark {
    std::string_view bytes;
    const char* charset;
};
// No mark is a prefix of another, so their order does not matter.
constexpr ByteOrderMark byte_order_marks[] = {
    {"\xEF\xBB\xBF", "UTF-8"}, {"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}};

// Every malformed or unmapped sequence becomes one U+FFFD.
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                      UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) return; // reset, close or clone: nothing to write
    // ICU calls this with `error` already set for the bad sequence; unless it is cleared, the
    // conversion stops there.
    static const UChar replacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter open_converter(const std::string& charset) {
    UErrorCode error = U_ZERO_ERROR;
    // Owned before the error is checked, so the early returns below close whatever was opened.
    Converter converter(ucnv_open(charset.c_str(), &error), &ucnv_close);
    if (U_FAILURE(error)) return Converter(nullptr, &ucnv_close);
    ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return Converter(nullptr, &ucnv_close);
    return converter;
}

// None when the charset is not known here or the conversion fails.
std::optional<std::string> decode_as(std::string_view body, const std::string& charset) {
    if (charset.size() > max_charset_length) return std::nullopt;
    Converter converter = open_converter(charset);
    if (!converter) return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(body.size());
    // This pass has no room to write and only measures, so an overflow error is the expected
    // result. In ISO-8859-1 the single byte E9 measures 2, its length in UTF-8.
    const int32_t needed =
        ucnv_toAlgorithmic(UCNV_UTF8, converter.get(), nullptr, 0, body.data(), length, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return std::nullopt;
    std::string text(static_cast<std::size_t>(needed), '\0');
    // ICU calls do nothing while `error` holds a failure, so the overflow must be cleared before
    // the writing pass.
    error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    // The buffer has no room for a terminating NUL, which ICU reports as a warning, not a failure.
    ucnv_toAlgorithmic(UCNV_UTF8, converter.get(), text.data(), needed, body.data(), length, &error);
    if (U_FAILURE(error)) return std::nullopt;
    return text;
}

bool is_utf8_name(const std::string& charset) {
    return text::equals_ascii_lowercase(charset, "utf-8") || text::equals_ascii_lowercase(charset, "utf8");
}

} // namespace

std::optional<std::string> content_type_charset(std::string_view content_type) {
    constexpr auto npos = std::string_view::npos;
    std::size_t at = content_type.find(';'); // past the media type, at each parameter's ';'
    while (at != npos) {
        // Stopping at ';' as well as '=' keeps a parameter without a value from swallowing the
        // next: in `a/b; x; charset=utf-8` the name `x` ends at the second ';' and the scan
        // resumes there.
        const std::size_t name_end = content_type.find_first_of("=;", at + 1);
        if (name_end == npos) return std::nullopt;
        const std::string_view name = trim_blanks(content_type.substr(at + 1, name_end - at - 1));
        if (content_type[name_end] == ';') {
            at = name_end;
            continue;
        }
        std::size_t from = name_end + 1;
        while (from < content_type.size() && (content_type[from] == ' ' || content_type[from] == '\t'))
            ++from;
        std::string value;
        if (from < content_type.size() && content_type[from] == '"') {
            // A quoted value may hold ';' and backslash escapes.
            for (++from; from < content_type.size() && content_type[from] != '"'; ++from) {
                // Steps over the backslash so that an escaped quote is kept and does not end the
                // value.
                if (content_type[from] == '\\' && from + 1 < content_type.size()) ++from;
                value.push_back(content_type[from]);
            }
            // `from` is at the closing quote or the end, so a ';' inside the quotes is not taken
            // for a separator.
            at = content_type.find(';', from);
        } else {
            at = content_type.find(';', from);
            value = trim_blanks(content_type.substr(from, at == npos ? npos : at - from));
        }
        // Tested only after the value is parsed, since `at` must already be past it for the next
        // round. The first charset wins.
        if (text::equals_ascii_lowercase(name, "charset")) return value;
    }
    return std::nullopt;
}

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type) {
    std::optional<std::string> charset = content_type ? content_type_charset(*content_type) : std::nullopt;
    for (const auto& mark : byte_order_marks) {
        if (!body.starts_with(mark.bytes)) continue;
        body.remove_prefix(mark.bytes.size());
        // With `charset=iso-8859-1` and the bytes FF FE 41 00, the mark is cut off and 41 00 is
        // read as UTF-16LE, giving `A`.
        charset = mark.charset;
        break;
    }
    if (charset && !is_utf8_name(*charset)) {
        if (auto text = decode_as(body, *charset)) return std::move(*text);
    }
    return text::to_utf8_lossy(body);
}

// Uses up an unread body: the stream is dropped and the text is not stored in `response`.
std::expected<std::string, HttpError> read_body_text(Response& response) {
    auto body = read_whole_body(response);
    if (!body) return std::unexpected(body.error());
    // Kept in a local because the view passed below points into it.
    const auto content_type = response.headers.get("Content-Type");
    return decode_body_text(*body, content_type ? std::optional<std::string_view>(*content_type) : std::nullopt);
}

} // namespace platform::http
