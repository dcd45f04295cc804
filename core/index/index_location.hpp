#pragma once

#include "core/index/index_location_error.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::index {

// Where an index lives: a plain absolute HTTP(S) URL whose path ends in `/`, or a URL template
// with exactly one `{path}` or `{path_raw}` placeholder for the relative index path.
class IndexLocation {
public:
    struct Template {
        std::string prefix; // the text before the placeholder, in the URL parser's normal form
        std::string suffix; // the text after it, as written
        bool raw_path = false;
        friend bool operator==(const Template&, const Template&) = default;
    };

    explicit IndexLocation(platform::url::Url url) : form_(std::move(url)) {}
    explicit IndexLocation(Template parts) : form_(std::move(parts)) {}

    const platform::url::Url* plain_url() const { return std::get_if<platform::url::Url>(&form_); }
    const Template* template_parts() const { return std::get_if<Template>(&form_); }

    // The serialised URL, or prefix, placeholder and suffix.
    std::string text() const;

    friend bool operator==(const IndexLocation&, const IndexLocation&) = default;

private:
    std::variant<platform::url::Url, Template> form_;
};

std::expected<IndexLocation, IndexLocationError> parse_index_location(std::string_view text);

// The URL of a relative index path, given as its segments, under the location. A plain location
// gets each segment appended as one escaped path segment (`.` and `..` are skipped); a template
// gets the segments, every byte outside the unreserved characters escaped, joined by `%2F`
// (`{path}`) or `/` (`{path_raw}`) in place of its placeholder.
platform::url::Url index_location_url(const IndexLocation& location, std::span<const std::string_view> segments);

// The URL of one file (a single path segment) directly under the location.
platform::url::Url index_location_join(const IndexLocation& location, std::string_view file_name);

} // namespace bundra::index
