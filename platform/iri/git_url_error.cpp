/*
 * Words each refusal of a git address, quoting the stored detail where the kind has one to show.
 */
#include "platform/iri/git_url_error.hpp"

#include <fmt/format.h>

namespace platform::iri {

std::string GitUrlError::message() const {
    switch (kind_) {
    case Kind::NotAUrl: return "expected a URL with a scheme or a scp-like `[user@]host:path` address";
    case Kind::UnsupportedScheme: return fmt::format("unsupported URL scheme `{}`", detail_);
    case Kind::ControlCharacter: return "URL contains white space or a control character";
    case Kind::MissingHost: return "URL has no host";
    // The detail holds whichever of the two was refused, so the text names both.
    case Kind::OptionLikeHost: return fmt::format("host or user `{}` may not begin with `-`", detail_);
    case Kind::InvalidPort: return fmt::format("invalid port `{}`", detail_);
    case Kind::MissingPath: return "URL has no repository path";
    }
    // Reached only if `kind_` holds no listed value.
    return "invalid git URL";
}

} // namespace platform::iri
