/*
 * Words a failed index discovery for the user and exposes its cause. A fetch failure adds no level
 * of its own: both its message and its cause are those of the fetch error inside. The causes
 * returned point into this error and live only as long as it does.
 */
#include "core/index/discovery_error.hpp"

#include <fmt/format.h>

namespace bundra::index {

// Looks through two variants: a fetch that was answered with 503 gives 503, while a request that
// failed or a body that did not parse gives nothing.
std::optional<int> DiscoveryError::bad_status() const {
    const auto* fetch = std::get_if<Fetch>(&variant());
    if (!fetch) return std::nullopt;
    const auto* status = std::get_if<JsonFetchError::BadHttpStatus>(&fetch->error.variant());
    if (!status) return std::nullopt;
    return status->status;
}

std::string DiscoveryError::message() const {
    if (const auto* e = std::get_if<Fetch>(&variant())) return e->error.message();
    if (const auto* e = std::get_if<RelativeUrl>(&variant()))
        return fmt::format("discovery document at `{}` supplied a relative URL `{}` for `{}`;\nabsolute HTTP(S) URLs "
                           "are required",
                           e->url, e->value, e->field);
    if (const auto* e = std::get_if<InvalidUrl>(&variant()))
        return fmt::format("discovery document at `{}` supplied an invalid URL `{}` for `{}`:\n{}", e->url, e->value,
                           e->field, e->source.message());
    if (const auto* e = std::get_if<UnsupportedScheme>(&variant()))
        return fmt::format("discovery document at `{}` supplied a non-HTTP(S) URL `{}` for `{}`;\nonly `http` and "
                           "`https` are supported",
                           e->url, e->value, e->field);
    if (const auto* e = std::get_if<Userinfo>(&variant()))
        return fmt::format("discovery document at `{}` supplied URL userinfo in `{}` for `{}`;\nusername and "
                           "password are not allowed",
                           e->url, e->value, e->field);
    // The one alternative left after the tests above. A new alternative without its own branch
    // would make this `std::get` throw.
    const auto& invalid = std::get<InvalidLocation>(variant());
    return fmt::format("discovery document at `{}` supplied an invalid `{}`", invalid.url, invalid.field);
}

const platform::Error* DiscoveryError::source() const {
    if (const auto* e = std::get_if<Fetch>(&variant())) return e->error.source();
    if (const auto* e = std::get_if<InvalidUrl>(&variant())) return &e->source;
    // The message names only the field, so the reason for the refusal reaches the user through
    // this cause.
    if (const auto* e = std::get_if<InvalidLocation>(&variant())) return &e->source;
    return nullptr;
}

} // namespace bundra::index
