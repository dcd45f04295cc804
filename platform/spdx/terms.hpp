#pragma once

#include "platform/spdx/expression.hpp"
#include "platform/spdx/spdx_lexer.hpp"

namespace platform::spdx::detail {

// The licence a term names: a listed identifier or a `LicenseRef-` reference.
std::expected<LicenseItem, SpdxError> license_term(std::string_view text, const Token& term);

// The exception a term after `WITH` names: a listed identifier or an `AdditionRef-` reference.
std::expected<ExceptionItem, SpdxError> exception_term(std::string_view text, const Token& term);

} // namespace platform::spdx::detail
