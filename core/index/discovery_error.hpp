#pragma once

#include "core/index/index_location_error.hpp"
#include "core/index/json_fetch_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/url/url_parse_error.hpp"

#include <string>
#include <variant>

namespace bundra::index {

struct DiscoveryErrorVariants {
    // Transparent: the fetch error's message and cause.
    struct Fetch {
        JsonFetchError error;
    };
    struct RelativeUrl {
        std::string url, field, value;
    };
    struct InvalidUrl {
        std::string url, field, value;
        platform::url::ParseError source;
    };
    struct UnsupportedScheme {
        std::string url, field, value;
    };
    struct Userinfo {
        std::string url, field, value;
    };
    struct InvalidLocation {
        std::string url, field;
        IndexLocationError source;
    };
    using Variant = std::variant<Fetch, RelativeUrl, InvalidUrl, UnsupportedScheme, Userinfo, InvalidLocation>;
};

// Why the endpoints of an index could not be discovered. `url` is the discovery document's URL,
// `field` "index_root" or "api_root", `value` the text the document supplied.
class DiscoveryError final : public model::VariantError<DiscoveryErrorVariants> {
public:
    using VariantError::VariantError;
    // The status of the discovery document's answer when it was an unwanted one.
    std::optional<int> bad_status() const;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::index
