#include "core/auth/glob_set.hpp"

#include "core/auth/url_glob.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/format.h>
#include <pcre2.h>

namespace bundra::auth {

// One compiled expression per glob, in glob order; freed with the last share.
struct GlobSet::Code {
    Code() = default;
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code() {
        for (pcre2_code* code : globs)
            pcre2_code_free(code);
    }
    std::vector<pcre2_code*> globs;
};

namespace {

std::string pcre2_message(int error_code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

std::expected<pcre2_code*, GlobError> compile_glob(const std::string& glob) {
    auto expression = url_glob_to_regex(glob);
    if (!expression) return std::unexpected(expression.error());
    const std::string pattern = fmt::format("(?:{})\\z", *expression);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    const uint32_t options = PCRE2_UTF | PCRE2_DOTALL | PCRE2_ANCHORED;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error_code,
                                     &error_offset, nullptr);
    if (code == nullptr)
        return std::unexpected(GlobError(std::nullopt, GlobError::Kind::Regex, pcre2_message(error_code)));
    return code;
}

// The automaton matcher follows every way through a glob at once, one character at a time, so a
// glob with many stars costs time in proportion to the text and never runs into the backtracking
// limits that could otherwise drop a matching glob. Its workspace grows until the states fit.
bool glob_matches(pcre2_code* code, std::string_view text) {
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    std::vector<int> workspace(1024);
    int rc = 0;
    for (;;) {
        rc = pcre2_dfa_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_DFA_SHORTEST, data,
                             nullptr, workspace.data(), workspace.size());
        if (rc != PCRE2_ERROR_DFA_WSSIZE || workspace.size() >= (std::size_t{1} << 24)) break;
        workspace.resize(workspace.size() * 4);
    }
    pcre2_match_data_free(data);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // A shorter list of matches would choose credentials silently wrong.
    throw platform::InternalError(fmt::format("URL glob matching failed: {}", pcre2_message(rc)));
}

} // namespace

std::expected<GlobSet, GlobError> GlobSet::build(std::span<const std::string> globs) {
    if (globs.empty()) return GlobSet();
    auto compiled = std::make_shared<Code>();
    compiled->globs.reserve(globs.size());
    for (const auto& glob : globs) {
        auto code = compile_glob(glob);
        if (!code) return std::unexpected(code.error());
        compiled->globs.push_back(*code);
    }
    return GlobSet(std::move(compiled), globs.size());
}

std::vector<std::size_t> GlobSet::matches(std::string_view text) const {
    std::vector<std::size_t> indices;
    // A text that is not UTF-8 matches nothing.
    if (!code_ || !platform::text::is_valid_utf8(text)) return indices;
    for (std::size_t i = 0; i < code_->globs.size(); ++i)
        if (glob_matches(code_->globs[i], text)) indices.push_back(i);
    return indices;
}

} // namespace bundra::auth
