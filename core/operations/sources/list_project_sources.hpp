#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/project_path_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

namespace bundra::operations {

struct ListSourcesErrorVariants {
    using Variant =
        std::variant<model::ProjectError, model::InterchangeProjectValidationError, model::ProjectPathError>;
};

// Why a project's sources could not be listed: reading it, checking its metadata, or placing a
// path under its directory. It prints exactly as the error it carries.
class ListSourcesError final : public model::VariantError<ListSourcesErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override {
        return std::visit([](const auto& e) { return e.message(); }, variant());
    }
    const platform::Error* source() const override {
        return std::visit([](const auto& e) { return e.source(); }, variant());
    }
};

// The absolute paths of the source files a project's `.meta.json` names (checksummed files,
// then indexed ones, each once, in that order); none without `.meta.json`. Metadata that does not
// validate, or a path that would leave the directory, fails the whole listing.
std::expected<std::vector<std::string>, ListSourcesError> list_project_sources(const project::LocalSrcProject& project);

} // namespace bundra::operations
