#pragma once

#include "platform/error/error.hpp"
#include "platform/json/error.hpp"
#include "platform/zip/zip_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// The failure of reading a project out of a local `.kpar` archive.
class LocalKparError final : public platform::Error {
public:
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

    template <class V>
    requires std::constructible_from<Variant, V&&> LocalKparError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
