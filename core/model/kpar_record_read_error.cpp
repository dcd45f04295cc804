/*
 * Words a failure to read a record from an archive, choosing the `text_of` overload by the held
 * alternative.
 */
#include "core/model/kpar_record_read_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace kpar_record_read_error_text {

std::string text_of(const KparRecordReadError::Zip& e) {
    // Only a failed entry lookup gets the prefix; other archive errors speak for themselves.
    if (e.entry_lookup) return fmt::format("failed to retrieve file from zip archive: {}", e.error.message());
    return e.error.message();
}
std::string text_of(const KparRecordReadError::Deserialize& e) {
    return fmt::format("project deserialization error: failed to deserialize `{}`: {}", e.file, e.source.message());
}

} // namespace kpar_record_read_error_text

std::string KparRecordReadError::message() const {
    return std::visit([](const auto& v) { return kpar_record_read_error_text::text_of(v); }, variant());
}

} // namespace bundra::model
