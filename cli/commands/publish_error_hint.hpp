#pragma once

#include "core/operations/publish/publish_error.hpp"
#include "platform/error/error.hpp"

#include <string_view>

namespace bundra::cli {

// The publish failure with the next step to take added on its own lines when a credential was
// missing, expired or refused: logging in to the index, or checking the credential's subject.
platform::ErrorPtr publish_error_with_hint(bundra::operations::PublishError error, std::string_view index_url);

} // namespace bundra::cli
