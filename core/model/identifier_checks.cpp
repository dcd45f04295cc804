#include "core/model/identifier_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

// Provisional forms, replaced by the package-URL and IRI facilities of the project model.
namespace bundra::model {
namespace {

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool segment_is_valid(std::string_view segment, bool allow_dot) {
    if (segment.size() < 3 || segment.size() > 50) return false;
    if (!is_lower_alnum(segment.front()) || !is_lower_alnum(segment.back())) return false;
    for (std::size_t i = 1; i + 1 < segment.size(); ++i) {
        const char c = segment[i];
        const bool separator = c == '-' || (allow_dot && c == '.');
        if (!is_lower_alnum(c) && !(separator && is_lower_alnum(segment[i - 1]))) return false;
    }
    return true;
}

std::string normalize_segment(std::string_view segment) {
    std::string out(segment);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == ' ') c = '-';
    }
    return out;
}

} // namespace

std::optional<platform::ErrorPtr> bundra_purl_rejection(std::string_view text) {
    if (text.size() <= 10) return std::nullopt;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (lower(text[0]) != 'p' || lower(text[1]) != 'k' || lower(text[2]) != 'g') return std::nullopt;
    if (text.substr(3, 8) != ":bundra/") return std::nullopt;
    const std::string_view rest = text.substr(11);
    const auto slash = rest.find('/');
    if (slash != std::string_view::npos && segment_is_valid(rest.substr(0, slash), false) &&
        segment_is_valid(rest.substr(slash + 1), true))
        return std::nullopt;
    return platform::make_error<platform::MessageError>(fmt::format("`{}` is not a valid `pkg:bundra` PURL", text));
}

std::string path_usage_identifier(std::string_view publisher, std::string_view name) {
    const std::string norm_publisher = normalize_segment(publisher);
    const std::string norm_name = normalize_segment(name);
    if (segment_is_valid(norm_publisher, false) && segment_is_valid(norm_name, true))
        return fmt::format("pkg:bundra/{}/{}", norm_publisher, norm_name);
    return fmt::format("urn:bundra:{}/{}", publisher, name);
}

std::string usage_keys_text(const platform::json::Object& object) {
    if (object.empty()) return "no keys";
    std::string out;
    for (const auto& [key, value] : object) {
        if (!out.empty()) out += ", ";
        out += fmt::format("`{}`", key);
    }
    return out;
}

} // namespace bundra::model
