#pragma once

#include "core/project/memory_project.hpp"
#include "core/resolve/memory_resolver.hpp"
#include "core/resolve/priority_resolver.hpp"
#include "core/solve/solve_usages_in_env.hpp"

#include <expected>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace bundra::py {

// A failed candidate of either side of a provided-first resolver, shown as it is.
class CandidateItemError final : public platform::Error {
public:
    explicit CandidateItemError(platform::ErrorPtr error) : error_(std::move(error)) {}
    std::string message() const override { return error_->message(); }
    const platform::Error* source() const override { return error_->source(); }

private:
    platform::ErrorPtr error_;
};

// The candidates of a priority resolver over provided projects, each either a project of one
// side or the error that side met while making it, so that the solver can take them.
template <resolve::UsageResolver L>
class ProvidedFirstCandidates {
    using Inner = typename resolve::PriorityResolver<resolve::MemoryResolver<project::MemoryProject>, L>::Candidates;

public:
    using Candidate = resolve::PriorityCandidate<project::MemoryProject, typename L::Candidate>;
    using Item = std::expected<Candidate, CandidateItemError>;

    explicit ProvidedFirstCandidates(Inner inner) : inner_(std::move(inner)) {}

    std::optional<Item> next() {
        auto item = inner_.next();
        if (!item) return std::nullopt;
        return std::visit(
            [](auto& side) -> Item {
                using Side = std::decay_t<decltype(side)>;
                constexpr bool higher = std::is_same_v<Side, typename std::decay_t<decltype(*item)>::Higher>;
                auto project = take(std::move(side.candidate));
                if (!project) return std::unexpected(std::move(project.error()));
                if constexpr (higher)
                    return Candidate(typename Candidate::Higher{std::move(*project)});
                else
                    return Candidate(typename Candidate::Lower{std::move(*project)});
            },
            item->variant());
    }

private:
    template <class T>
    struct IsExpected : std::false_type {};
    template <class T, class E>
    struct IsExpected<std::expected<T, E>> : std::true_type {};

    template <class Item>
    static auto take(Item item) {
        if constexpr (IsExpected<Item>::value) {
            using Result = std::expected<typename Item::value_type, CandidateItemError>;
            if (!item) return Result(std::unexpect, platform::make_error<typename Item::error_type>(std::move(item.error())));
            return Result(std::move(*item));
        } else {
            return std::expected<Item, CandidateItemError>(std::move(item));
        }
    }

    Inner inner_;
};

// Projects the caller provides (and the standard libraries it does not ask to install) in front
// of another resolver: an identifier the provided projects know is answered by them alone.
template <resolve::UsageResolver L>
struct ProvidedFirstResolver {
    using Inner = resolve::PriorityResolver<resolve::MemoryResolver<project::MemoryProject>, L>;
    using Candidates = ProvidedFirstCandidates<L>;
    using Candidate = typename Candidates::Candidate;
    using Error = typename Inner::Error;

    Inner inner;

    ProvidedFirstResolver(const model::StdlibTable& provided, L lower)
        : inner{solve::stdlib_resolver(provided), std::move(lower)} {}

    resolve::ResolveResult<ProvidedFirstResolver> resolve(const resolve::ResolvableUsage& usage) const {
        auto answer = inner.resolve(usage);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return std::move(*answer).map_candidates([](auto&& candidates) { return Candidates(std::move(candidates)); });
    }
};

} // namespace bundra::py
