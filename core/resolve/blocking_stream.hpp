#pragma once

#include "core/project/runtime.hpp"
#include "core/resolve/candidate_sequence.hpp"

#include <optional>
#include <utility>

namespace bundra::resolve {

// A candidate sequence together with a share of the runtime its steps run on. It owns the
// sequence; dropping it drops what the sequence still holds and releases the share. The items
// pass unchanged, error items included; pairing a project with the runtime is the taker's.
template <CandidateSequence S>
class BlockingStream {
public:
    using Item = typename S::Item;

    BlockingStream(S stream, project::RuntimeHandle runtime)
        : stream_(std::move(stream)), runtime_(std::move(runtime)) {}

    const project::RuntimeHandle& runtime() const { return runtime_; }

    // One item, or the end; nothing is taken ahead.
    std::optional<Item> next() { return stream_.next(); }
    void start_ahead(std::size_t count) { start_candidates_ahead(stream_, count); }

private:
    S stream_;
    project::RuntimeHandle runtime_;
};

template <CandidateSequence S>
std::optional<typename S::Item> blocking_stream_next(BlockingStream<S>& stream) {
    return stream.next();
}

} // namespace bundra::resolve
