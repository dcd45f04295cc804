#include "core/auth/glob_set.hpp"

#include "core/auth/url_glob.hpp"

#include <fmt/format.h>
#include <pcre2.h>

#include <charconv>

namespace bundra::auth {

struct GlobSet::Code {
    explicit Code(pcre2_code* compiled) : code(compiled) {}
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code() { pcre2_code_free(code); }
    pcre2_code* code;
};

namespace {

// Every glob is one alternative that must reach the end of the text; its callout records the
// glob's index, and the final (*FAIL) sends the engine on to the next alternative. The atomic
// group keeps one glob from being reported twice through different ways of matching it.
std::string combined_pattern(const std::vector<std::string>& expressions) {
    std::string pattern = "(?:";
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        if (i > 0) pattern += '|';
        pattern += fmt::format("(?>(?:{})\\z)(?C{{{}}})", expressions[i], i);
    }
    pattern += ")(*FAIL)";
    return pattern;
}

struct MatchCollector {
    std::vector<bool> seen;
};

int record_match(pcre2_callout_block* block, void* data) {
    auto* collector = static_cast<MatchCollector*>(data);
    std::size_t index = 0;
    const char* text = reinterpret_cast<const char*>(block->callout_string);
    std::from_chars(text, text + block->callout_string_length, index);
    if (index < collector->seen.size()) collector->seen[index] = true;
    return 0;
}

std::string pcre2_message(int error_code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

} // namespace

std::expected<GlobSet, GlobError> GlobSet::build(std::span<const std::string> globs) {
    if (globs.empty()) return GlobSet();
    std::vector<std::string> expressions;
    expressions.reserve(globs.size());
    for (const auto& glob : globs) {
        auto expression = url_glob_to_regex(glob);
        if (!expression) return std::unexpected(expression.error());
        expressions.push_back(std::move(*expression));
    }
    const std::string pattern = combined_pattern(expressions);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // No start-of-match optimisations: they could skip the callouts that report the globs.
    const uint32_t options = PCRE2_UTF | PCRE2_DOTALL | PCRE2_ANCHORED | PCRE2_NO_START_OPTIMIZE;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error_code,
                                     &error_offset, nullptr);
    if (code == nullptr)
        return std::unexpected(GlobError(std::nullopt, GlobError::Kind::Regex, pcre2_message(error_code)));
    return GlobSet(std::make_shared<const Code>(code), globs.size());
}

std::vector<std::size_t> GlobSet::matches(std::string_view text) const {
    std::vector<std::size_t> indices;
    if (!code_) return indices;
    MatchCollector collector{std::vector<bool>(size_, false)};
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_set_callout(context, record_match, &collector);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    // Always "no match" because of (*FAIL); the callouts have recorded what matched. A text
    // that is not UTF-8 matches nothing.
    pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, context);
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    for (std::size_t i = 0; i < size_; ++i) {
        if (collector.seen[i]) indices.push_back(i);
    }
    return indices;
}

} // namespace bundra::auth
