#pragma once

#include <cstddef>

namespace platform::toml {

// A byte range [start, end) of a document's text.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const Span&) const = default;
};

} // namespace platform::toml
