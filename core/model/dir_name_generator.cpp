/*
 * Produces successive directory names by rewriting one string in place.
 */
#include "core/model/dir_name_generator.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string_view iri_dir_name_with_suffix(DirNameGenerator& generator) {
    if (generator.counter == 0) {
        generator.candidate += generator.suffix;
    } else {
        // Cuts off the previous ending first: base `a` with suffix `x` gives `ax`, then `a1_x`,
        // then `a2_x`.
        if (generator.candidate.size() >= generator.base_length) generator.candidate.resize(generator.base_length);
        generator.candidate += fmt::format("{}_{}", generator.counter, generator.suffix);
    }
    ++generator.counter;
    return generator.candidate;
}

} // namespace bundra::model
