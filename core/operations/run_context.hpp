#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/config/config.hpp"
#include "core/config/workspace_info.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/runtime.hpp"
#include "platform/http/client.hpp"

#include <optional>
#include <string>

namespace bundra::operations {

// What one command-line run discovered before its command body runs. Every path is absolute,
// because discovery starts from the absolute current directory.
struct RunContext {
    std::string current_dir;
    std::optional<config::LocalWorkspace> workspace;
    std::optional<project::LocalSrcProject> project;
    std::optional<env::LocalDirectoryEnvironment> env;
};

// The resources one run shares between its command body and everything the body creates.
// `auth` is empty only for `auth` commands, which are dispatched before the policy is built.
struct RunResources {
    platform::http::Client http;
    project::RuntimeHandle runtime;
    auth::SharedAuthPolicy auth;
};

} // namespace bundra::operations
