#pragma once

#include "core/project/blocking_source_reader.hpp"
#include "core/resolve/http_project.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <span>
#include <variant>

namespace bundra::resolve {

// A reader of one source of a resolved project: an open file (local kinds, a git checkout, a
// cached or dangling copy) or the reader of an HTTP project with its share of the runtime.
class ResolvedSourceReader {
public:
    using Variant = std::variant<platform::fs::File, project::BlockingSourceReader<HttpSourceReader>>;

    template <class R>
    requires std::constructible_from<Variant, R&&>
    explicit ResolvedSourceReader(R&& reader) : reader_(std::forward<R>(reader)) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        return std::visit([&](auto& reader) { return reader.read(buffer); }, reader_);
    }

private:
    Variant reader_;
};

} // namespace bundra::resolve
