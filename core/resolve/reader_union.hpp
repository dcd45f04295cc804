#pragma once

#include "core/project/source_reader.hpp"

#include <concepts>
#include <expected>
#include <span>
#include <utility>
#include <variant>

namespace bundra::resolve {

// The reader of a project that holds one of several kinds: whichever reader the answering kind
// gave, each read going to it.
template <project::SourceReader... Readers>
class ReaderUnion {
public:
    using Variant = std::variant<Readers...>;

    template <class R>
    requires std::constructible_from<Variant, R&&>
    explicit ReaderUnion(R&& reader) : reader_(std::forward<R>(reader)) {}

    const Variant& variant() const { return reader_; }

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        return std::visit([&](auto& reader) { return reader.read(buffer); }, reader_);
    }

private:
    Variant reader_;
};

} // namespace bundra::resolve
