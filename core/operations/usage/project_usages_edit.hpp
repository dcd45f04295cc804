#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/project_info.hpp"
#include "platform/json/json_value.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::operations {

// The `usage` list of a project's `.project.json`, read once and changed in memory. The edit
// reasons about the decoded usages but writes back the parsed document itself, so members this
// program does not know (at the top level and inside each usage) keep their values and places;
// a file in the writer's own layout comes back byte for byte apart from the changed usages.
class ProjectUsagesEdit {
public:
    using Usage = model::InterchangeProjectUsageRaw;

    // Nothing when `.project.json` does not exist. The file must decode as project information;
    // `.meta.json` is not read.
    static std::expected<std::optional<ProjectUsagesEdit>, model::ProjectError> open(std::string_view project_dir);

    const std::vector<Usage>& usages() const { return info_.usage; }

    // Each change keeps the other members of the usage where they are; a member that is new to
    // the usage goes last. The position must hold a usage of the matching form.
    void set_version_constraint(std::size_t position, std::string constraint);
    void set_path(std::size_t position, std::string path);
    void set_publisher_name(std::size_t position, std::string publisher, std::string name);
    void append(Usage usage);
    // Takes out every usage that `selected` picks; gives them in declaration order. A list left
    // empty is dropped from the document, as the writer leaves an empty list out.
    std::vector<Usage> take_out(const std::function<bool(const Usage&)>& selected);

    // Replaces `.project.json` atomically (a link is kept and its target written).
    std::expected<void, model::ProjectError> write() const;

private:
    ProjectUsagesEdit(std::string project_dir, model::InterchangeProjectInfoRaw info, platform::json::Value document)
        : project_dir_(std::move(project_dir)), info_(std::move(info)), document_(std::move(document)) {}

    // The usage's object in the document; nothing when the file is in the array form, which
    // holds no members of its own and is written from the record instead.
    platform::json::Object* document_usage(std::size_t position);
    platform::json::Array* document_usages();
    void drop_empty_document_usages();

    std::string project_dir_;
    model::InterchangeProjectInfoRaw info_;
    platform::json::Value document_;
};

} // namespace bundra::operations
