#pragma once

#include "platform/iri/git_url.hpp"

#include <optional>

namespace bundra::project {

// The credentials that a fetch of `url` hands to git: the URL's own user information, unless the
// transport would show it to the network (plain HTTP to a host other than this machine); then
// they stay behind, with a warning.
std::optional<platform::iri::GitUrlCredentials> git_fetch_credentials(const platform::iri::GitUrl& url);

} // namespace bundra::project
