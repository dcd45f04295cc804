#pragma once

#include "core/env/local_directory_env.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <ostream>

namespace bundra::env {

// The `env list` command: one line per installed version, "`IRI` VERSION", IRIs in order of
// first appearance and their versions in entry order; an IRI without versions gets an empty
// version. Nothing is sorted and nothing else is printed. Without an environment it fails with
// "unable to identify environment to list"; a sink that cannot be written is reported, not fatal.
std::expected<void, platform::ErrorPtr> env_list(const LocalDirectoryEnvironment* env, std::ostream& out);

} // namespace bundra::env
