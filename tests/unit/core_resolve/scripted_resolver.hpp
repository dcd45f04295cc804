#pragma once

// A resolver that gives one scripted answer to every usage and counts how often it was asked,
// for the tests of the resolvers that combine others; and a short form of any outcome.

#include "core/resolve/usage_resolver.hpp"

#include "platform/error/error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace resolve_test {

using bundra::resolve::CandidateList;
using bundra::resolve::ResolutionOutcome;
using bundra::resolve::ResolvableUsage;

using StubError = platform::MessageError;

struct ScriptedResolver {
    using Candidate = std::string;
    // Items may be errors, which a sequence passes on without ending.
    using Candidates = CandidateList<std::expected<std::string, StubError>>;
    using Error = StubError;
    using Outcome = ResolutionOutcome<Candidates>;
    using Answer = std::expected<Outcome, StubError>;

    Answer answer;
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    Answer resolve(const ResolvableUsage&) const {
        ++*calls;
        return answer;
    }
};

inline ScriptedResolver resolves(std::vector<std::expected<std::string, StubError>> items) {
    return {
        ScriptedResolver::Outcome(ScriptedResolver::Outcome::Resolved{ScriptedResolver::Candidates(std::move(items))})};
}
inline ScriptedResolver unsupported(std::string reason) {
    return {ScriptedResolver::Outcome(ScriptedResolver::Outcome::UnsupportedUsageType{std::move(reason)})};
}
inline ScriptedResolver not_found(std::string reason) {
    return {ScriptedResolver::Outcome(ScriptedResolver::Outcome::NotFound{std::move(reason)})};
}
inline ScriptedResolver unresolvable(std::string reason) {
    return {ScriptedResolver::Outcome(ScriptedResolver::Outcome::Unresolvable{std::move(reason)})};
}
inline ScriptedResolver failing(std::string text) { return {std::unexpected(StubError(std::move(text)))}; }

// "Resolved", or the answer's name, a colon, a blank and its reason.
template <class C>
std::string answer_text(const ResolutionOutcome<C>& outcome) {
    static constexpr const char* names[] = {"Resolved", "UnsupportedUsageType", "NotFound", "Unresolvable"};
    const std::string name = names[outcome.variant().index()];
    if (const std::string* reason = outcome.reason()) return name + ": " + *reason;
    return name;
}

// A candidate or error item as text: the value, or "error: " and the message.
inline std::string item_text(const std::expected<std::string, StubError>& item) {
    return item ? *item : "error: " + item.error().message();
}

} // namespace resolve_test
