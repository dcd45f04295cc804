#pragma once

#include "core/model/kpar_record_read_error.hpp"
#include "platform/json/json_error.hpp"
#include "platform/zip/zip_reader.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::model {

// The entry name of `file_name` for a project lying in `project_root` of an archive.
std::string archive_entry_name(std::optional<std::string_view> project_root, std::string_view file_name);

// Looks `file_name` up under `project_root` and decodes it with `decode` (text → record);
// nothing when there is no such entry. Failures name the bare file name.
template <class Decoded>
std::expected<std::optional<Decoded>, KparRecordReadError>
read_archive_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive,
                  std::string_view file_name, platform::json::Result<Decoded> (*decode)(std::string_view)) {
    const auto index = archive.find(archive_entry_name(project_root, file_name));
    if (!index) return std::optional<Decoded>();
    auto text = archive.read_to_string(*index);
    if (!text) {
        auto failure = platform::make_error<platform::zip::ZipError>(std::move(text.error()));
        return std::unexpected(KparRecordReadError(
            KparRecordReadError::Deserialize{std::string(file_name), platform::json::Error::io(failure)}));
    }
    auto decoded = decode(*text);
    if (!decoded) {
        return std::unexpected(
            KparRecordReadError(KparRecordReadError::Deserialize{std::string(file_name), decoded.error()}));
    }
    return std::optional<Decoded>(std::move(*decoded));
}

} // namespace bundra::model
