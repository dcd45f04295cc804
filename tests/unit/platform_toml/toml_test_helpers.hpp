#pragma once

#include "platform/toml/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace platform::toml {

// The document of a text the test expects to parse; a parse failure fails the test with its message.
inline Document parsed(const std::string& text) {
    auto document = Document::parse(text);
    if (!document) ADD_FAILURE() << document.error().message();
    return std::move(*document);
}

} // namespace platform::toml
