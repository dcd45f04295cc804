#pragma once

#include "core/project/canonical_checksum.hpp"
#include "core/project/canonicalization_error.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_project_error.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/stored_checksum.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bundra::project {

// A project on the local file system, a source directory or a `.kpar` archive, for code that
// takes either alike. Every operation goes to the held project; its failure becomes a
// `LocalProjectError` that prints as the held kind's did.
class LocalProject {
public:
    using Error = LocalProjectError;

    struct LocalSrc {
        LocalSrcProject project;
    };
    struct LocalKpar {
        LocalKparProject project;
    };
    using Kind = std::variant<LocalSrc, LocalKpar>;

    template <class K>
    requires std::constructible_from<Kind, K&&>
    explicit LocalProject(K&& kind) : kind_(std::forward<K>(kind)) {}

    const Kind& kind() const { return kind_; }

    std::expected<ProjectFiles, LocalProjectError> read_project() const;
    auto read_info() const { return default_read_info(*this); }
    auto read_meta() const { return default_read_meta(*this); }
    auto read_version() const { return default_read_version(*this); }
    auto read_usages() const { return default_read_usages(*this); }
    std::expected<platform::fs::File, LocalProjectError> read_source(std::string_view path) const;
    std::expected<std::vector<Source>, LocalProjectError> lock_sources(const LockContext& context) const;
    // Always present for an archive: the digest of the whole file.
    std::expected<std::optional<StoredChecksum>, LocalProjectError> stored_checksum_hex() const;
    std::expected<std::optional<std::string>, CanonicalizationError<LocalProjectError>> checksum_canonical_hex() const {
        return canonical_checksum_async(*this);
    }

private:
    Kind kind_;
};

} // namespace bundra::project
