#pragma once

#include "core/project/project_error.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// Opens a project-relative path inside a downloaded checkout rooted at `root`. Besides the
// usual refusals (an absolute path, `..` above the root), a path that resolves through a
// symbolic link outside the checkout, or through a magic link such as `/proc/self/fd/0`, or
// that cannot be resolved at all, is refused as unsafe: the tree is untrusted.
std::expected<platform::fs::File, ProjectError> open_checkout_file(const std::string& root, std::string_view relative);

} // namespace bundra::project
