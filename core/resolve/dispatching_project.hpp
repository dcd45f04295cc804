#pragma once

#include "core/project/canonical_checksum.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/prefetch_files.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/stored_checksum.hpp"
#include "core/resolve/carried_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace bundra::resolve {

// Runs `op` on the held kind and carries its failure under the kind's `Failure` variant of
// `Outer`; the answer is made an `R`, the one type every kind answers with.
template <class R, class Outer, class... Kinds, class Op>
std::expected<R, Outer> dispatch(const std::variant<Kinds...>& kind, Op&& op) {
    return std::visit(
        [&](const auto& k) { return carry_as<Outer, typename std::decay_t<decltype(k)>::Failure, R>(op(k)); }, kind);
}

// The reading operations of a project that holds one of several kinds (`Self::kind()`, a
// variant). Each kind names its `Failure` variant of `E` and the project that answers through
// `reader()`; a kind that records another place in a lockfile than the one it reads from names
// it through `origin()`. A held kind without its own version or usages read gets the default
// over its information read.
template <class Self, class E, class Reader>
class DispatchingProject {
public:
    using Error = E;

    std::expected<model::ProjectFiles, E> read_project() const {
        return dispatch<model::ProjectFiles, E>(kind(), [](const auto& k) { return k.reader().read_project(); });
    }
    std::expected<std::optional<model::InterchangeProjectInfoRaw>, E> read_info() const {
        return dispatch<std::optional<model::InterchangeProjectInfoRaw>, E>(
            kind(), [](const auto& k) { return k.reader().read_info(); });
    }
    std::expected<std::optional<model::InterchangeProjectMetadataRaw>, E> read_meta() const {
        return dispatch<std::optional<model::InterchangeProjectMetadataRaw>, E>(
            kind(), [](const auto& k) { return k.reader().read_meta(); });
    }
    std::expected<std::optional<std::string>, E> read_version() const {
        return dispatch<std::optional<std::string>, E>(kind(), [](const auto& k) {
            if constexpr (requires { k.reader().read_version(); })
                return k.reader().read_version();
            else
                return project::default_read_version(k.reader());
        });
    }
    std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, E> read_usages() const {
        return dispatch<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, E>(kind(), [](const auto& k) {
            if constexpr (requires { k.reader().read_usages(); })
                return k.reader().read_usages();
            else
                return project::default_read_usages(k.reader());
        });
    }
    std::expected<Reader, E> read_source(std::string_view path) const {
        return dispatch<Reader, E>(kind(), [&](const auto& k) { return k.reader().read_source(path); });
    }
    std::expected<std::vector<project::Source>, E> lock_sources(const project::LockContext& context) const {
        return dispatch<std::vector<project::Source>, E>(kind(), [&](const auto& k) {
            if constexpr (requires { k.origin(); })
                return k.origin().lock_sources(context);
            else
                return k.reader().lock_sources(context);
        });
    }
    std::expected<std::optional<project::StoredChecksum>, E> stored_checksum_hex() const {
        return dispatch<std::optional<project::StoredChecksum>, E>(
            kind(), [](const auto& k) { return k.reader().stored_checksum_hex(); });
    }
    // Only the kind that is read counts: an installed copy is read from disk.
    void prefetch_files() const {
        std::visit([](const auto& k) { project::prefetch_files(k.reader()); }, kind());
    }
    bool ask_files_ahead() const {
        return std::visit([](const auto& k) { return project::ask_files_ahead(k.reader()); }, kind());
    }
    bool read_files_answered_ahead() const {
        return std::visit([](const auto& k) { return project::read_files_answered_ahead(k.reader()); }, kind());
    }
    void ask_source_ahead(std::string_view path) const {
        std::visit([&](const auto& k) { project::ask_source_ahead(k.reader(), path); }, kind());
    }
    std::expected<std::optional<std::string>, project::CanonicalizationError<E>> checksum_canonical_hex() const {
        return project::canonical_checksum_async(static_cast<const Self&>(*this));
    }

private:
    const auto& kind() const { return static_cast<const Self&>(*this).kind(); }
};

} // namespace bundra::resolve
