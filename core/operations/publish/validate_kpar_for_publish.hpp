#pragma once

#include "core/operations/publish/publish_error.hpp"
#include "core/operations/publish/publishable_kpar.hpp"

#include <cstdint>
#include <expected>
#include <string_view>

namespace bundra::operations {

// The largest archive that may be published: 100 MiB.
inline constexpr std::uint64_t kMaxPublishKparSize = 104'857'600;

// Decides whether the `.kpar` file may be published and prepares its upload. The archive must
// hold the project at its root; its project files, usages, identity, version, licence and
// metamodel must be fit for an index; every entry must be a plain Deflated file (or an empty
// Stored directory) with a safe path; every source file must match its checksum and export the
// symbols `.meta.json` names; and nothing may lie in it that neither the metadata nor the
// licence, readme and changelog account for. Reads the file system only; warnings go to the log.
std::expected<PublishableKpar, PublishError> validate_kpar_for_publish(std::string_view kpar_path);

} // namespace bundra::operations
