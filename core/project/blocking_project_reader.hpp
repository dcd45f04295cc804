#pragma once

#include "core/project/blocking_source_reader.hpp"
#include "core/project/canonical_checksum.hpp"
#include "core/project/prefetch_files.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/runtime.hpp"

#include <utility>

namespace bundra::project {

// Makes a network kind a `ProjectReader`: owns the project, holds a share of the operation's
// runtime, and answers every operation with the project's own result, unchanged. Version,
// usages and the canonical checksum fall back to the defaults over `read_info` when the kind
// does not answer them itself.
template <AsyncProjectReader Inner>
class BlockingProjectReader {
public:
    using Error = ErrorOf<Inner>;

    BlockingProjectReader(Inner inner, RuntimeHandle runtime)
        : inner_(std::move(inner)), runtime_(std::move(runtime)) {}

    const Inner& inner() const { return inner_; }
    const RuntimeHandle& runtime() const { return runtime_; }

    auto read_project() const { return inner_.read_project(); }
    auto read_info() const { return inner_.read_info(); }
    auto read_meta() const { return inner_.read_meta(); }
    auto lock_sources(const LockContext& context) const { return inner_.lock_sources(context); }
    auto stored_checksum_hex() const { return inner_.stored_checksum_hex(); }
    void prefetch_files() const { project::prefetch_files(inner_); }
    bool ask_files_ahead() const { return project::ask_files_ahead(inner_); }
    bool read_files_answered_ahead() const { return project::read_files_answered_ahead(inner_); }
    void ask_source_ahead(std::string_view path) const { project::ask_source_ahead(inner_, path); }

    // The reader keeps its own share of the runtime.
    auto read_source(std::string_view path) const {
        using InnerReader = typename decltype(inner_.read_source(path))::value_type;
        using Result = std::expected<BlockingSourceReader<InnerReader>, Error>;
        auto reader = inner_.read_source(path);
        if (!reader) return Result(std::unexpect, std::move(reader.error()));
        return Result(std::in_place, std::move(*reader), runtime_);
    }

    auto stream_source(std::string_view path, const auto& sink) const
        requires requires(const Inner& inner) { inner.stream_source(path, sink); }
    {
        return inner_.stream_source(path, sink);
    }
    auto opened_kpar_archive() const
        requires requires(const Inner& inner) { inner.opened_kpar_archive(); }
    {
        return inner_.opened_kpar_archive();
    }
    std::expected<std::optional<std::string>, Error> read_version() const {
        if constexpr (requires { inner_.read_version(); })
            return inner_.read_version();
        else
            return default_read_version(inner_);
    }

    std::expected<std::optional<std::vector<InterchangeProjectUsageRaw>>, Error> read_usages() const {
        if constexpr (requires { inner_.read_usages(); })
            return inner_.read_usages();
        else
            return default_read_usages(inner_);
    }

    auto checksum_canonical_hex() const {
        if constexpr (requires { inner_.checksum_canonical_hex(); })
            return inner_.checksum_canonical_hex();
        else
            return canonical_checksum_async(inner_);
    }

    // Only the HTTP-resolved project is ever asked whether it is known not to be a project.
    bool probe_invalid() const requires requires(const Inner& inner) { inner.probe_invalid(); }
    { return inner_.probe_invalid(); }

private:
    Inner inner_;
    RuntimeHandle runtime_;
};

} // namespace bundra::project
