#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/json/json_error.hpp"
#include "platform/zip/zip_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct KparRecordReadErrorVariants {
    // The archive library's failure; a failed entry lookup reads
    // "failed to retrieve file from zip archive: {}".
    struct Zip {
        platform::zip::ZipError error;
        bool entry_lookup = false;
    };
    // "project deserialization error: failed to deserialize `{file}`: {reader's message}", with
    // the bare file name.
    struct Deserialize {
        std::string file;
        platform::json::Error source;
    };

    using Variant = std::variant<Zip, Deserialize>;
};

// The failure of reading a project record (`.project.json`, `.meta.json`) out of a local `.kpar`
// archive.
class KparRecordReadError final : public VariantError<KparRecordReadErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::model
