#pragma once

#include "core/project/runtime.hpp"
#include "core/project/source_reader.hpp"

#include <utility>

namespace bundra::project {

// The reader that an adapter's `read_source` hands out: the kind's reader plus its own share of
// the runtime, so it keeps working after the adapter is gone.
template <SourceReader Inner>
class BlockingSourceReader {
public:
    BlockingSourceReader(Inner reader, RuntimeHandle runtime)
        : reader_(std::move(reader)), runtime_(std::move(runtime)) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) { return reader_.read(buffer); }

private:
    Inner reader_;
    RuntimeHandle runtime_;
};

} // namespace bundra::project
