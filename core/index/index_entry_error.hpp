#pragma once

#include "core/index/json_fetch_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/kpar_download_error.hpp"
#include "platform/error/error.hpp"

#include <variant>

namespace bundra::index {

struct IndexEntryErrorVariants {
    // `.project.json` or `.meta.json` could not be fetched or read.
    struct Fetch {
        JsonFetchError error;
    };
    // `project.kpar` could not be downloaded, was refused by its checks, or could not be read.
    struct Downloaded {
        project::KparDownloadError error;
    };
    using Variant = std::variant<Fetch, Downloaded>;
};

// The failure of reading an index-entry project. It stands for what it holds: message and
// cause are the inner error's own.
class IndexEntryError final : public model::VariantError<IndexEntryErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override { return inner().message(); }
    const platform::Error* source() const override { return inner().source(); }

private:
    const platform::Error& inner() const {
        return std::visit([](const auto& e) -> const platform::Error& { return e.error; }, variant());
    }
};

} // namespace bundra::index
