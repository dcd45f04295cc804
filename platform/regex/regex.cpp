/*
 * Wraps PCRE2: compile turns a pattern into a code block held through a shared pointer, so copies
 * of a Regex share it and the last one frees it, while is_match is just find without the offsets.
 */
#include "platform/regex/regex.hpp"

#include <pcre2.h>

namespace platform::regex {

struct Regex::Code {
    explicit Code(pcre2_code* compiled) : code(compiled) {}
    // The destructor frees the pointer, so a copy would free the same code twice.
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code() { pcre2_code_free(code); }
    pcre2_code* code;
};

std::expected<Regex, std::string> Regex::compile(std::string_view pattern) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error_code, &error_offset, nullptr);
    if (code == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error_code, buffer, sizeof buffer);
        return std::unexpected(std::string(reinterpret_cast<const char*>(buffer)) + " at offset " +
                               std::to_string(error_offset));
    }
    return Regex(std::make_shared<const Code>(code));
}

std::optional<Match> Regex::find(std::string_view subject) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
    const int rc =
        pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data, nullptr);
    std::optional<Match> result;
    // PCRE2 reports errors, such as malformed UTF-8 in the subject, as negative codes like a plain
    // miss, so both come out empty.
    if (rc >= 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        // Byte offsets with the end exclusive: `b+` in "abbc" gives 1 and 3.
        result = Match{ovector[0], ovector[1]};
    }
    pcre2_match_data_free(data);
    return result;
}

bool Regex::is_match(std::string_view subject) const { return find(subject).has_value(); }

} // namespace platform::regex
