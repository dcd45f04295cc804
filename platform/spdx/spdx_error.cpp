/*
 * Builds the message for a refused licence expression: the text, then a line of carets under the
 * faulty span followed by the reason. Offsets and lengths are kept in bytes and turned into
 * columns only when the message is made.
 */
#include "platform/spdx/spdx_error.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace platform::spdx {
namespace {

// Columns count characters, not bytes, so carets line up under non-ASCII text.
std::size_t columns(std::string_view bytes) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of `é`
    // count as one column.
    for (unsigned char c : bytes)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

SpdxError::SpdxError(Kind kind, std::string_view text, std::size_t offset, std::size_t length, std::string detail)
    : kind_(kind), text_(text), offset_(offset), length_(length), detail_(std::move(detail)) {}

// `detail_` completes three of the sentences: the reference prefix, the upper-case operator, or
// the list of what was expected. Other kinds ignore it.
std::string SpdxError::reason() const {
    switch (kind_) {
    case Kind::Empty: return "empty expression";
    case Kind::InvalidCharacters: return "invalid character(s)";
    case Kind::UnknownLicense: return "unknown license identifier";
    case Kind::DeprecatedLicense: return "deprecated license identifier";
    case Kind::UnknownException: return "unknown exception identifier";
    case Kind::MalformedReference: return fmt::format("malformed `{}` reference", detail_);
    case Kind::MisplacedPlus: return "`+` is only allowed directly after a listed license identifier";
    case Kind::LowercaseOperator: return fmt::format("operators must be upper case: `{}`", detail_);
    case Kind::ExpectedLicense: return "expected a license or `(`";
    case Kind::ExpectedOperator: return fmt::format("expected {}", detail_);
    case Kind::ExpectedException: return "expected an exception after `WITH`";
    case Kind::UnclosedParenthesis: return "unclosed parenthesis";
    case Kind::UnopenedParenthesis: return "unopened parenthesis";
    }
    unreachable("spdx error kind");
}

std::string SpdxError::message() const {
    // Both ends are clamped to the text, since substr throws on a start beyond the end.
    const std::size_t start = std::min(offset_, text_.size());
    const std::size_t end = std::min(start + length_, text_.size());
    const std::size_t indent = columns(std::string_view(text_).substr(0, start));
    // At least one caret is drawn, so an error at the end of the text, with length 0, still shows
    // its place.
    const std::size_t width = std::max<std::size_t>(1, columns(std::string_view(text_).substr(start, end - start)));
    // For `MIT and X` with offset 4 and length 3, the second line is four spaces, `^^^` and the
    // reason.
    return fmt::format("{}\n{}{} {}", text_, std::string(indent, ' '), std::string(width, '^'), reason());
}

} // namespace platform::spdx
