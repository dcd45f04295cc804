/*
 * Holds a candidate from one of two resolvers in a variant and forwards operations to whichever
 * side is held. The plain form only stores and exposes the choice; the specialization for two
 * project readers adds the reading. Most reads go through one shared dispatch, which moves a
 * success through and wraps a failure in the variant of its side. Opening a source has its own
 * path, since the sides may answer different reader types. Calls that ask for files ahead or deal
 * with pairings go straight to the held candidate.
 */
#pragma once

#include "core/project/canonical_checksum.hpp"
#include "core/project/prefetch_files.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/source_reader.hpp"
#include "core/resolve/open_pairing.hpp"
#include "core/resolve/priority_resolve_error.hpp"

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

namespace bundra::resolve {

// One candidate of a priority resolver: a candidate of the higher resolver or of the lower one,
// kept as the kind its resolver made it.
template <class H, class L>
class PriorityChoice {
public:
    // Separate wrapper types keep the alternatives and the constructors distinct even when `H` and
    // `L` are the same type.
    struct Higher {
        H candidate;
    };
    struct Lower {
        L candidate;
    };
    using Variant = std::variant<Higher, Lower>;

    explicit PriorityChoice(Higher higher) : variant_(std::move(higher)) {}
    explicit PriorityChoice(Lower lower) : variant_(std::move(lower)) {}

    const Variant& variant() const { return variant_; }
    Variant& variant() { return variant_; }
    // Relies on `Higher` being the first alternative of `Variant`.
    bool is_higher() const { return variant_.index() == 0; }

private:
    Variant variant_;
};

// The reader of a source of either side's candidate.
template <project::SourceReader HR, project::SourceReader LR>
class PriorityReader {
public:
    // The side is given as an index, not deduced from the reader, so it stays clear even when `HR`
    // and `LR` are one type.
    template <std::size_t I, class R>
    PriorityReader(std::in_place_index_t<I> side, R&& reader) : reader_(side, std::forward<R>(reader)) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        return std::visit([&](auto& reader) { return reader.read(buffer); }, reader_);
    }

private:
    std::variant<HR, LR> reader_;
};

// The form used when at least one side is not a project reader: it carries the choice and offers
// no reads.
template <class H, class L>
class PriorityCandidate : public PriorityChoice<H, L> {
public:
    using PriorityChoice<H, L>::PriorityChoice;
};

// When both sides are projects, the candidate is read by the operations of the side that made
// it; a failure comes back as that side's variant and prints as it.
template <project::ProjectReader H, project::ProjectReader L>
class PriorityCandidate<H, L> : public PriorityChoice<H, L> {
public:
    using PriorityChoice<H, L>::PriorityChoice;
    using Error = PriorityResolveError<project::ErrorOf<H>, project::ErrorOf<L>>;

    auto read_project() const {
        return dispatch([](const auto& p) { return p.read_project(); });
    }
    auto read_info() const {
        return dispatch([](const auto& p) { return p.read_info(); });
    }
    auto read_meta() const {
        return dispatch([](const auto& p) { return p.read_meta(); });
    }
    auto read_version() const {
        return dispatch([](const auto& p) { return p.read_version(); });
    }
    auto read_usages() const {
        return dispatch([](const auto& p) { return p.read_usages(); });
    }
    auto lock_sources(const project::LockContext& context) const {
        return dispatch([&](const auto& p) { return p.lock_sources(context); });
    }
    auto stored_checksum_hex() const {
        return dispatch([](const auto& p) { return p.stored_checksum_hex(); });
    }
    auto read_source(std::string_view path) const {
        using HReader = typename decltype(std::declval<const H&>().read_source(path))::value_type;
        using LReader = typename decltype(std::declval<const L&>().read_source(path))::value_type;
        using Result = std::expected<PriorityReader<HReader, LReader>, Error>;
        // `dispatch` needs one value type for both sides, which readers need not have, so the
        // visit is written out here and its result type is stated for both branches to agree on.
        return std::visit(
            [&]<class V>(const V& side) -> Result {
                // The same index picks both the error variant and the reader alternative, so the
                // order of `PriorityReader<HReader, LReader>` has to match: 0 is the higher side,
                // 1 the lower.
                constexpr std::size_t index = std::is_same_v<V, typename PriorityChoice<H, L>::Higher> ? 0 : 1;
                auto reader = side.candidate.read_source(path);
                if (!reader) return std::unexpected(failure<index>(std::move(reader.error())));
                return Result(std::in_place, std::in_place_index<index>, std::move(*reader));
            },
            this->variant());
    }
    // Passes this wrapper and not the held candidate, so reads made through it report failures
    // under the side's variant.
    auto checksum_canonical_hex() const { return project::canonical_checksum_async(*this); }
    void ask_source_ahead(std::string_view path) const {
        std::visit([&](const auto& side) { project::ask_source_ahead(side.candidate, path); }, this->variant());
    }
    void prefetch_files() const {
        std::visit([](const auto& side) { project::prefetch_files(side.candidate); }, this->variant());
    }
    bool ask_files_ahead() const {
        return std::visit([](const auto& side) { return project::ask_files_ahead(side.candidate); }, this->variant());
    }
    bool read_files_answered_ahead() const {
        return std::visit([](const auto& side) { return project::read_files_answered_ahead(side.candidate); },
                          this->variant());
    }
    // A side whose kind has no pairing answers an empty wait, so the two sides need not both
    // support pairing.
    PairingWait open_pairing() const {
        return std::visit([](const auto& side) { return open_pairing_of(side.candidate); }, this->variant());
    }
    // Not const, because settling may change the held candidate in place. The call is qualified
    // because the plain name would find this member instead of the free function.
    bool settle_pairing() {
        return std::visit([](auto& side) { return resolve::settle_pairing(side.candidate); }, this->variant());
    }

private:
    // The side is chosen by index and not by the type of the error, since both sides may fail with
    // the same type.
    template <std::size_t Index, class E>
    static Error failure(E error) {
        if constexpr (Index == 0)
            return Error(typename Error::Higher{std::move(error)});
        else
            return Error(typename Error::Lower{std::move(error)});
    }

    // Runs `op` on the side's project; both sides answer the same value type.
    template <class Op>
    auto dispatch(Op op) const {
        using T = typename decltype(op(std::declval<const H&>()))::value_type;
        // `T` comes from the higher side's answer, and the lower side's value has to convert to
        // it. With a lower candidate held, `index` is 1, `op` runs on the `L`, and a failure
        // leaves as `Error::Lower`. The stated return type is needed because a visit must return
        // one type for both alternatives.
        return std::visit(
            [&]<class V>(const V& side) -> std::expected<T, Error> {
                constexpr std::size_t index = std::is_same_v<V, typename PriorityChoice<H, L>::Higher> ? 0 : 1;
                auto result = op(side.candidate);
                if (!result) return std::unexpected(failure<index>(std::move(result.error())));
                return std::move(*result);
            },
            this->variant());
    }
};

} // namespace bundra::resolve
