/*
 * Gives the text for a failed read of a `.kpar` project, with one `text_of` overload per
 * alternative.
 */
#include "core/model/local_kpar_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace local_kpar_error_text {

std::string text_of(const LocalKparError::Zip& e) {
    // `entry_lookup` separates a failed search for an entry from other archive errors, which are
    // shown without a prefix.
    if (e.entry_lookup) return fmt::format("failed to retrieve file from zip archive: {}", e.error.message());
    return e.error.message();
}
std::string text_of(const LocalKparError::Deserialize& e) {
    return fmt::format("project deserialization error: failed to deserialize `{}`: {}", e.file, e.source.message());
}

} // namespace local_kpar_error_text

std::string LocalKparError::message() const {
    return std::visit([](const auto& v) { return local_kpar_error_text::text_of(v); }, variant());
}

} // namespace bundra::model
