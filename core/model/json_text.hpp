#pragma once

#include "platform/json/json_writer.hpp"

#include <string>

namespace bundra::model {

// The canonical text of every JSON file the package manager writes: two spaces per level,
// keys in field order, one final line feed. `T` has a `write_json(Writer&, const T&)`.
template <class T>
std::string to_pretty_json_string(const T& value) {
    std::string out;
    out.reserve(128);
    platform::json::Writer writer(out, platform::json::Writer::Style::Pretty);
    write_json(writer, value);
    out.push_back('\n');
    return out;
}

// The same members without any whitespace, as project digests hash them.
template <class T>
std::string to_compact_json_string(const T& value) {
    std::string out;
    out.reserve(128);
    platform::json::Writer writer(out, platform::json::Writer::Style::Compact);
    write_json(writer, value);
    return out;
}

} // namespace bundra::model
