#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace platform::spdx::ids {

// The identifier tables, each sorted by its ASCII-lowercase form (generated: license_ids.cpp).
extern const std::span<const std::string_view> licenses;
extern const std::span<const std::string_view> deprecated_licenses;
extern const std::span<const std::string_view> exceptions;

// The versions of the Debian packages the tables were generated from.
extern const std::string_view license_list_version;
extern const std::string_view exception_list_version;

// The listed identifier that equals `text` ignoring ASCII case, as the list writes it.
std::optional<std::string_view> find_id(std::span<const std::string_view> table, std::string_view text);

} // namespace platform::spdx::ids
