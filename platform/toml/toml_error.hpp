#pragma once

#include "platform/error/error.hpp"
#include "platform/toml/span.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::toml {

// A syntax fault or a decoding fault of one document. It keeps the document's text so that its
// message can show the faulty line:
//
//   TOML parse error at line 1, column 7
//     |
//   1 | std = 5
//     |       ^
//   invalid type: integer `5`, expected a string
//
// A fault without a position shows the fault and, when known, the keys leading to it
// ("in `lsp.edit`"). Every line of the message ends with a line feed.
class TomlError final : public platform::Error {
public:
    TomlError(std::string description, std::optional<Span> span, std::shared_ptr<const std::string> source)
        : description_(std::move(description)), span_(span), source_(std::move(source)) {}

    // The fault alone, such as "missing field `url`".
    const std::string& description() const { return description_; }
    std::optional<Span> span() const { return span_; }
    // The keys from the document root to the faulty value, outermost first.
    const std::vector<std::string>& keys() const { return keys_; }
    void add_outer_key(std::string key);

    std::string message() const override;

private:
    std::string description_;
    std::optional<Span> span_;
    std::shared_ptr<const std::string> source_;
    std::vector<std::string> keys_;
};

} // namespace platform::toml
