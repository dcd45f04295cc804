#pragma once

#include "core/env/env_manifest.hpp"
#include "core/lock/lock.hpp"
#include "pyapi/python_error.hpp"

#include <string>
#include <vector>

namespace bundra::py {

// Locked projects and `env.toml` entries as plain dicts, keys in the file's order, every key
// always present. Only Python allocation can fail; nothing partly built is returned.
pyapi::PyResult<pyapi::Ref> lock_project_to_python(const lock::Project& project);
// Each source as its one-line inline-table text, as the lockfile writes it.
pyapi::PyResult<pyapi::Ref> lock_sources_to_python(const std::vector<lock::Source>& sources);
pyapi::PyResult<pyapi::Ref> env_entry_to_python(const env::EnvProject& entry);
// {"src_cksum": …} or {"kpar_cksum": …}.
pyapi::PyResult<pyapi::Ref> env_checksum_to_python(const env::EnvProjectChecksum& checksum);
pyapi::PyResult<pyapi::Ref> build_python_list(const std::vector<env::EnvProject>& entries);
// (lockfile text, list of lock-project dicts).
pyapi::PyResult<pyapi::Ref> lock_result_to_python(const std::string& lockfile_text,
                                                  const std::vector<lock::Project>& projects);

} // namespace bundra::py
