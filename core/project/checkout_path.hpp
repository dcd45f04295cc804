#pragma once

#include "core/project/project_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// The host path of a project-relative path inside a downloaded checkout rooted at the
// canonical `root`. Besides the usual refusals (an absolute path, `..` above the root), a path
// that resolves through a symbolic link to somewhere outside the checkout is refused: the
// tree is untrusted. A path that does not exist is given back for the caller's open to fail.
std::expected<std::string, ProjectError> confined_checkout_path(const std::string& root, std::string_view relative);

} // namespace bundra::project
