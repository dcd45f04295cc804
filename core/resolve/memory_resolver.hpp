#pragma once

#include "core/resolve/infallible.hpp"
#include "core/resolve/usage_resolver.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::resolve {

// The key a usage is looked up by in a memory resolver: the identifier of the project it names.
// None for a usage of unknown form, which validation keeps from resolvers.
std::optional<std::string> memory_resolver_key(const ResolvableUsage& usage);

// Answers from projects handed in before resolution, listed under the identifiers of the
// projects they are. It never fails; an identifier it does not list is not found. Candidates
// are copies of the stored projects (a shared project is copied by taking another share).
template <std::copyable P>
class MemoryResolver {
public:
    using Candidate = P;
    using Candidates = CandidateList<P>;
    using Error = Infallible;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using Map = std::unordered_map<std::string, std::vector<P>, TextHash, std::equal_to<>>;

    MemoryResolver() = default;
    explicit MemoryResolver(Map projects) : projects_(std::move(projects)) {}

    const Map& projects() const { return projects_; }

    ResolveResult<MemoryResolver> resolve(const ResolvableUsage& usage) const;
    // Whether `resolve` answers the usage itself, found without a record.
    bool claims(const ResolvableUsage& usage) const {
        const auto key = memory_resolver_key(usage);
        return key && projects_.contains(*key);
    }

private:
    Map projects_;
};

// The stored list of the usage's identifier, copied in stored order; a listed identifier with
// no projects resolves to no candidates.
template <class P>
ResolveResult<MemoryResolver<P>> memory_resolver_resolve(const MemoryResolver<P>& resolver,
                                                         const ResolvableUsage& usage) {
    using Outcome = ResolutionOutcome<CandidateList<P>>;
    const auto key = memory_resolver_key(usage);
    if (!key) return Outcome(typename Outcome::UnsupportedUsageType{usage.display()});
    const auto found = resolver.projects().find(*key);
    if (found == resolver.projects().end())
        return Outcome(typename Outcome::NotFound{"project is not present in this memory resolver"});
    return Outcome(typename Outcome::Resolved{CandidateList<P>(found->second)});
}

template <std::copyable P>
ResolveResult<MemoryResolver<P>> MemoryResolver<P>::resolve(const ResolvableUsage& usage) const {
    return memory_resolver_resolve(*this, usage);
}

} // namespace bundra::resolve
