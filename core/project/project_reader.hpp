#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/source_reader.hpp"
#include "core/project/stored_checksum.hpp"

#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The read operations that every kind of project offers. Kinds are bound statically: code is
// written once over these concepts and instantiated for each kind. A kind names its error type
// `Error`; every fallible operation answers `std::expected<value, Error>` (the canonical checksum
// may fail with a wrapping error). A missing `.project.json` or `.meta.json` is an absent
// value, never an error.
namespace bundra::project {

using model::InterchangeProjectChecksumRaw;
using model::InterchangeProjectInfoRaw;
using model::InterchangeProjectMetadataRaw;
using model::InterchangeProjectUsageRaw;
using model::ProjectFiles;

template <class P>
using ErrorOf = typename P::Error;

template <class R, class T>
concept ResultOf = std::same_as<typename R::value_type, T> && requires(R r) {
    r.error();
};

template <class R>
concept SourceResult = SourceReader<typename R::value_type> && requires(R r) {
    r.error();
};

// What the network kinds provide. Every operation runs to completion on the calling thread; the
// blocking adapter lends them the runtime of the operation.
template <class P>
concept AsyncProjectReader = requires(const P& p, std::string_view path, const LockContext& context) {
    typename P::Error;
    { p.read_project() } -> std::same_as<std::expected<ProjectFiles, ErrorOf<P>>>;
    { p.read_info() } -> std::same_as<std::expected<std::optional<InterchangeProjectInfoRaw>, ErrorOf<P>>>;
    { p.read_meta() } -> std::same_as<std::expected<std::optional<InterchangeProjectMetadataRaw>, ErrorOf<P>>>;
    { p.read_source(path) } -> SourceResult;
    { p.lock_sources(context) } -> std::same_as<std::expected<std::vector<Source>, ErrorOf<P>>>;
    { p.stored_checksum_hex() } -> std::same_as<std::expected<std::optional<StoredChecksum>, ErrorOf<P>>>;
};

// What the code above the storage kinds reads. Local kinds implement it directly; network kinds
// through `BlockingProjectReader`.
template <class P>
concept ProjectReader = AsyncProjectReader<P> && requires(const P& p) {
    { p.read_version() } -> std::same_as<std::expected<std::optional<std::string>, ErrorOf<P>>>;
    {
        p.read_usages()
        } -> std::same_as<std::expected<std::optional<std::vector<InterchangeProjectUsageRaw>>, ErrorOf<P>>>;
    { p.checksum_canonical_hex() } -> ResultOf<std::optional<std::string>>;
};

// The defaults a kind uses unless it answers itself. Information and metadata from one
// `read_project`; version and usages from `read_info`.
template <class P>
std::expected<std::optional<InterchangeProjectInfoRaw>, ErrorOf<P>> default_read_info(const P& project) {
    auto files = project.read_project();
    if (!files) return std::unexpected(std::move(files.error()));
    return std::move(files->first);
}

template <class P>
std::expected<std::optional<InterchangeProjectMetadataRaw>, ErrorOf<P>> default_read_meta(const P& project) {
    auto files = project.read_project();
    if (!files) return std::unexpected(std::move(files.error()));
    return std::move(files->second);
}

template <class P>
std::expected<std::optional<std::string>, ErrorOf<P>> default_read_version(const P& project) {
    auto info = project.read_info();
    if (!info) return std::unexpected(std::move(info.error()));
    if (!*info) return std::nullopt;
    return std::move((*info)->version);
}

template <class P>
std::expected<std::optional<std::vector<InterchangeProjectUsageRaw>>, ErrorOf<P>>
default_read_usages(const P& project) {
    auto info = project.read_info();
    if (!info) return std::unexpected(std::move(info.error()));
    if (!*info) return std::nullopt;
    return std::move((*info)->usage);
}

} // namespace bundra::project
