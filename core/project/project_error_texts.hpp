#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Messages that several project kinds' errors print alike.
namespace bundra::project::texts {

inline constexpr std::string_view missing_info_meta = "project is missing `.project.json` and/or `.meta.json` files";
inline constexpr std::string_view missing_info = "project is missing project information file `.project.json`";
inline constexpr std::string_view missing_meta = "project is missing metadata file `.meta.json`";

// The value found in the project first, the expected one second; absent prints as "<none>".
std::string publisher_mismatch(const std::optional<std::string>& expected, const std::optional<std::string>& actual);
std::string name_mismatch(std::string_view expected, std::string_view actual);

std::string kpar_digest_mismatch(std::string_view where, std::string_view expected, std::string_view actual);
std::string kpar_size_mismatch(std::string_view where, std::uint64_t expected, std::uint64_t actual);
std::string empty_kpar(std::string_view where);

// The relative-path failure of a dependency's location, around its reason.
std::string impossible_relative_path(std::string_view reason);

} // namespace bundra::project::texts
