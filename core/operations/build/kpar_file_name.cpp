#include "core/operations/build/kpar_file_name.hpp"

#include "core/config/project_write_roots.hpp"
#include "platform/text/ascii.hpp"
#include "platform/text/utf8.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/unicode_services.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    using namespace platform::unicode;
    return is_alphabetic(c) || is_decimal_number(c) || is_letter_number(c) || is_other_number(c);
}

std::string file_name_part(std::string_view name) {
    // Names come from a JSON file and are UTF-8; anything else is read as replacement characters.
    const std::string text =
        platform::text::is_valid_utf8(name) ? std::string(name) : platform::text::to_utf8_lossy(name);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = platform::text::next_code_point(text, pos);
        if (is_alphanumeric(c))
            out.append(text, start, pos - start);
        else
            out.push_back('_');
    }
    return out;
}

// The file name always begins "<name>-", so only a separator (the archive would land in another
// directory, or outside) or a NUL (the name would be cut) keeps the version from naming one file
// beside the others; dots, backslashes and an empty text are ordinary there.
bool fits_in_file_name(std::string_view version) {
    return version.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

std::expected<std::string, KparBuildError> default_kpar_file_name(const model::LocalSrcProject& project) {
    auto info = model::local_project_read_info(project, config::project_write_roots);
    if (!info) return std::unexpected(KparBuildError(KparBuildError::ProjectRead{std::move(info.error())}));
    if (!*info) return std::unexpected(KparBuildError(KparBuildError::MissingInfo{}));
    const auto& version = (*info)->version;
    if (!fits_in_file_name(version))
        return std::unexpected(KparBuildError(KparBuildError::UnsafeVersion{version}));
    // A name past ASCII is told apart by its Unicode classes, through ICU.
    if (!platform::text::is_ascii_text((*info)->name))
        if (auto unicode = platform::unicode::open_unicode_services(); !unicode)
            return std::unexpected(KparBuildError(KparBuildError::LibraryMissing{std::move(unicode.error())}));
    return fmt::format("{}-{}.kpar", file_name_part((*info)->name), version);
}

} // namespace bundra::operations
