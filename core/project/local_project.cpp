/*
 * Forwards each operation to whichever project kind is held and brings both error types to
 * LocalProjectError. std::visit needs one return type for both kinds, and converted supplies it.
 */
#include "core/project/local_project.hpp"

#include <type_traits>

namespace bundra::project {
namespace {

// How a source directory's failure is taken over: reads take it apart, the other operations
// carry it whole.
enum class Conversion { Read, Whole };

// The value passes through untouched. An archive error is converted the same way in either mode; C
// matters just for a source directory. There a ProjectError::Path becomes LocalProjectError::Path
// under Read, but LocalSrc holding the ProjectError under Whole.
template <Conversion C, class T, class E>
std::expected<T, LocalProjectError> converted(std::expected<T, E> result) {
    if (result) return std::move(*result);
    if constexpr (std::is_same_v<E, LocalKparError>)
        return std::unexpected(local_project_error_from_kpar_error(std::move(result.error())));
    else if constexpr (C == Conversion::Read)
        return std::unexpected(local_project_error_from_project_error(std::move(result.error())));
    else
        return std::unexpected(LocalProjectError(LocalProjectError::LocalSrc{std::move(result.error())}));
}

} // namespace

// Stops the build here if LocalProject no longer has the operations that the generic readers
// require.
static_assert(ProjectReader<LocalProject>);

std::expected<ProjectFiles, LocalProjectError> LocalProject::read_project() const {
    return std::visit([](const auto& k) { return converted<Conversion::Read>(k.project.read_project()); }, kind_);
}

std::expected<platform::fs::File, LocalProjectError> LocalProject::read_source(std::string_view path) const {
    return std::visit([&](const auto& k) { return converted<Conversion::Read>(k.project.read_source(path)); }, kind_);
}

// Uses Whole, so a source directory's failure arrives as LocalSrc whatever its variant, unlike in
// read_project and read_source.
std::expected<std::vector<Source>, LocalProjectError> LocalProject::lock_sources(const LockContext& context) const {
    return std::visit([&](const auto& k) { return converted<Conversion::Whole>(k.project.lock_sources(context)); },
                      kind_);
}

std::expected<std::optional<StoredChecksum>, LocalProjectError> LocalProject::stored_checksum_hex() const {
    return std::visit([](const auto& k) { return converted<Conversion::Whole>(k.project.stored_checksum_hex()); },
                      kind_);
}

} // namespace bundra::project
