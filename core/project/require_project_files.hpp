#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/model/project_files_error.hpp"

#include <expected>
#include <utility>

namespace bundra::project {

using CompleteProject = std::pair<model::InterchangeProjectInfoRaw, model::InterchangeProjectMetadataRaw>;

// Both records of a project that must have both, from the result of its `read_project`; a read
// error is kept whole as the cause.
template <class E>
std::expected<CompleteProject, model::ProjectFilesError>
require_project_files(std::expected<model::ProjectFiles, E> read) {
    using Error = model::ProjectFilesError;
    if (!read) return std::unexpected(Error(Error::InvalidProject{platform::make_error<E>(std::move(read.error()))}));
    auto& [info, meta] = *read;
    if (!info && !meta) return std::unexpected(Error(Error::MissingProject{}));
    if (!info) return std::unexpected(Error(Error::MissingInfo{}));
    if (!meta) return std::unexpected(Error(Error::MissingMeta{}));
    return CompleteProject(std::move(*info), std::move(*meta));
}

} // namespace bundra::project
