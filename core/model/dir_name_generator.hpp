#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bundra::model {

// The state of `iri_dir_name_with_suffix`: candidates are the base name with the suffix, then
// the base name with "1_", "2_", … before the suffix.
struct DirNameGenerator {
    std::string candidate;
    std::string suffix;
    std::uint32_t base_length = 0; // byte length of the base name at the start of `candidate`
    std::uint32_t counter = 0;
};

// The next candidate directory name; a view into the generator, valid until the next call.
std::string_view iri_dir_name_with_suffix(DirNameGenerator& generator);

} // namespace bundra::model
