#pragma once

#include "core/project/kpar_archive.hpp"
#include "core/project/local_kpar_error.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace bundra::project {

// Where the member of `project_path` is kept once extracted: directly inside the archive's
// private directory, named by the lowercase SHA-256 of the path text as given, so no path can
// place a file elsewhere.
std::string kpar_extracted_member_path(const KparArchive& archive, std::string_view project_path);

// Where a member's bytes go as they are unpacked; returning false stops the stream early (the
// sink keeps its own reason).
using MemberSink = std::function<bool(std::string_view)>;

// Streams the bytes of the member of `project_path` into `sink` straight from the archive,
// within what the archive may still unpack. An absolute path, or one that climbs out of the
// project root, is refused before the archive is read; so is a member whose declared size
// passes the archive's remaining allowance.
std::expected<void, LocalKparError> kpar_stream_source(const KparArchive& archive, std::string_view project_path,
                                                       const MemberSink& sink);

// An open file with the bytes of the member of `project_path`, extracted on the first request
// and reused afterwards. The member is written under a temporary name and renamed when
// complete, so a failed extraction never leaves a partial copy to be reused. An absolute path,
// or one that climbs out of the project root, is refused before the archive is read.
std::expected<platform::fs::File, LocalKparError> kpar_open_source(const KparArchive& archive,
                                                                   std::string_view project_path);

} // namespace bundra::project
