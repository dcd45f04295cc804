/*
 * Turns a derivation tree into English sentences by visiting causes before the conclusion they
 * support. One type words single facts and conclusions; the other decides the order of lines, when
 * two steps share a line and when a line needs a number. Its methods rely on one rule: explaining
 * a node appends at least one line, and the last one states that node's conclusion. Phrases such
 * as "And because" and "Thus" lean on that line, and numbering marks it. Nodes are recognised by
 * address, so the tree must stay alive and unmoved during the report.
 */
#pragma once

#include "platform/pubgrub/derivation_tree.hpp"

#include <cstddef>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::pubgrub {

namespace detail {

// Words the facts and conclusions of a derivation tree. Packages, versions and version sets
// are shown through their fmt formatters; a set that allows every version is not shown.
template <class P, VersionSet VS>
struct ReportWording {
    static std::string package_in(const P& package, const VS& versions) {
        if (versions == VS::full()) return fmt::format("{}", package);
        return fmt::format("{} {}", package, versions);
    }

    static std::string fact(const External<P, VS>& external) {
        return std::visit([](const auto& fact) { return describe(fact); }, external);
    }

    static std::string describe(const NotRoot<P, VS>& fact) {
        return fmt::format("we are solving dependencies of {} {}", fact.package, fact.version);
    }
    static std::string describe(const NoVersions<P, VS>& fact) {
        // A set of all versions would say nothing useful after "in", so this case gets its own
        // sentence.
        if (fact.versions == VS::full()) return fmt::format("there is no available version of {}", fact.package);
        return fmt::format("there is no version of {} in {}", fact.package, fact.versions);
    }
    static std::string describe(const FromDependencyOf<P, VS>& fact) {
        return fmt::format("{} depends on {}", package_in(fact.package, fact.versions),
                           package_in(fact.dependency, fact.dependency_versions));
    }
    static std::string describe(const UnavailableDependencies<P, VS>& fact) {
        return fmt::format("the dependencies of {} are unavailable: {}", package_in(fact.package, fact.versions),
                           fact.reason);
    }

    // What a derived incompatibility forbids.
    static std::string conclusion(const std::vector<std::pair<P, Term<VS>>>& terms) {
        // The terms cannot all hold, so if the positive ones do, at least one negative one must
        // fail, meaning its package is selected from the set. A positive `a 1` with a negative `b
        // 2` therefore reads "a 1 depends on b 2", and two negatives are joined by "or".
        std::vector<std::string> required, excluded; // positive terms, negative terms
        for (const auto& [package, term] : terms) {
            (term.positive ? required : excluded).push_back(package_in(package, term.set));
        }
        // Has to come before the tests below, which would otherwise word an empty list as " are
        // incompatible". No terms means the conflict holds whatever is selected.
        if (terms.empty()) return "version solving failed";
        if (excluded.empty() && required.size() == 1) return fmt::format("{} is forbidden", required[0]);
        if (excluded.empty()) return fmt::format("{} are incompatible", join(required, " and "));
        if (required.empty()) return fmt::format("{} is required", join(excluded, " or "));
        if (required.size() == 1) return fmt::format("{} depends on {}", required[0], join(excluded, " or "));
        return fmt::format("{} together depend on {}", join(required, " and "), join(excluded, " or "));
    }

    static std::string join(const std::vector<std::string>& parts, std::string_view last_separator) {
        std::string text;
        for (std::size_t index = 0; index < parts.size(); ++index) {
            // The last separator goes only before the final part: three parts with " and " give
            // "a, b and c", two give "a and b".
            if (index > 0) text += index + 1 == parts.size() ? last_separator : std::string_view(", ");
            text += parts[index];
        }
        return text;
    }
};

// Explains a derivation tree line by line, depth first, so that each line follows from facts
// and from lines above it. Lines that are referred to from further away get a number.
template <class P, VersionSet VS>
class Reporter {
public:
    using Tree = DerivationTree<P, VS>;
    using Wording = ReportWording<P, VS>;

    std::string report(const Tree& tree) {
        if (const auto* external = tree.external()) return Wording::fact(*external);
        // Must be set before explaining starts, since `conclusion` compares each node with it.
        top_ = tree.derived();
        explain(*top_);
        return render();
    }

private:
    struct Line {
        std::string text;
        std::optional<std::size_t> number;
    };

    void explain(const Derived<P, VS>& node) {
        const Tree& first = *node.cause1;
        const Tree& second = *node.cause2;
        if (first.derived() && second.derived()) {
            explain_two_derived(node, *first.derived(), *second.derived());
        } else if (first.derived() || second.derived()) {
            // Takes whichever cause is derived, so the order of the two causes does not affect the
            // wording.
            const auto& derived = first.derived() ? *first.derived() : *second.derived();
            const auto& external = first.external() ? *first.external() : *second.external();
            explain_one_derived(node, derived, external);
        } else {
            add(fmt::format("Because {} and {}, {}.", Wording::fact(*first.external()),
                            Wording::fact(*second.external()), conclusion(node)));
        }
        // Numbered as soon as it is explained, so that a later use finds it through `line_of` and
        // cites the number instead of repeating the proof.
        if (node.shared_id) number_last_line(node);
    }

    void explain_two_derived(const Derived<P, VS>& node, const Derived<P, VS>& first, const Derived<P, VS>& second) {
        const auto first_line = line_of(first);
        const auto second_line = line_of(second);
        if (first_line && second_line) {
            add(fmt::format("Because {} ({}) and {} ({}), {}.", conclusion(first), *first_line, conclusion(second),
                            *second_line, conclusion(node)));
        } else if (first_line || second_line) {
            const auto& numbered = first_line ? first : second;
            // Only the cause without a number is explained, which puts its conclusion directly
            // above the "And because" line; the other is cited by number.
            explain(first_line ? second : first);
            add(fmt::format("And because {} ({}), {}.", conclusion(numbered), *line_of(numbered), conclusion(node)));
        } else if (is_simple(first) || is_simple(second)) {
            // A cause proven from two facts fits on one line, so no number is needed.
            const bool first_is_simple = is_simple(first);
            // The longer proof goes first. The simple one then adds just one line, leaving both
            // conclusions as the two lines right above "Thus". In the other order the simple
            // conclusion would be separated from it by the whole longer proof.
            explain(first_is_simple ? second : first);
            explain(first_is_simple ? first : second);
            add(fmt::format("Thus, {}.", conclusion(node)));
        } else {
            explain(first);
            // The second proof takes several lines, so by the closing sentence the first
            // conclusion is too far up to be implied and has to be cited by number.
            number_last_line(first);
            // An empty line without a number, rendered as a blank line between the two proofs.
            lines_.push_back(Line{});
            explain(second);
            add(fmt::format("And because {} ({}), {}.", conclusion(first), *line_of(first), conclusion(node)));
        }
    }

    void explain_one_derived(const Derived<P, VS>& node, const Derived<P, VS>& derived,
                             const External<P, VS>& external) {
        if (const auto line = line_of(derived)) {
            add(fmt::format("Because {} and {} ({}), {}.", Wording::fact(external), conclusion(derived), *line,
                            conclusion(node)));
            return;
        }
        const Tree& first = *derived.cause1;
        const Tree& second = *derived.cause2;
        const Derived<P, VS>* prior = first.derived() ? first.derived() : second.derived();
        const External<P, VS>* prior_fact = first.external() ? first.external() : second.external();
        // Two steps in one line: the intermediate conclusion adds nothing a reader needs.
        if (prior && prior_fact && !line_of(*prior) && !derived.shared_id) {
            explain(*prior);
            add(fmt::format("And because {} and {}, {}.", Wording::fact(*prior_fact), Wording::fact(external),
                            conclusion(node)));
            return;
        }
        explain(derived);
        add(fmt::format("And because {}, {}.", Wording::fact(external), conclusion(node)));
    }

    static bool is_simple(const Derived<P, VS>& node) { return node.cause1->external() && node.cause2->external(); }

    std::string conclusion(const Derived<P, VS>& node) const {
        // The top node is told apart by address, so the report ends in this phrase whatever terms
        // that node still has.
        return &node == top_ ? std::string("version solving failed") : Wording::conclusion(node.terms);
    }

    std::optional<std::size_t> line_of(const Derived<P, VS>& node) const {
        const auto found = numbers_.find(&node);
        return found == numbers_.end() ? std::nullopt : std::optional(found->second);
    }

    // Call it right after `explain(node)`, while the last line is still that node's conclusion. A
    // line already numbered, as happens when a shared node is also the first of two long proofs,
    // keeps its number, and a node already in the map keeps its earlier entry.
    void number_last_line(const Derived<P, VS>& node) {
        Line& last = lines_.back();
        if (!last.number) last.number = ++last_number_;
        numbers_.emplace(&node, *last.number);
    }

    void add(std::string text) { lines_.push_back(Line{std::move(text), std::nullopt}); }

    std::string render() {
        // The last line is the conclusion of everything above it.
        std::string& final_line = lines_.back().text;
        // 11 is the length of "And because", so "And because x, version solving failed." becomes
        // "So, because x, version solving failed." Final lines starting with "Because" or "Thus"
        // stay as they are.
        if (final_line.starts_with("And because")) final_line.replace(0, 11, "So, because");
        std::string text;
        for (std::size_t index = 0; index < lines_.size(); ++index) {
            if (index > 0) text += '\n';
            text += lines_[index].text;
            if (lines_[index].number) text += fmt::format(" ({})", *lines_[index].number);
        }
        return text;
    }

    const Derived<P, VS>* top_ = nullptr;
    std::vector<Line> lines_;
    std::unordered_map<const Derived<P, VS>*, std::size_t> numbers_;
    // Incremented before use, so the first numbered line shows (1).
    std::size_t last_number_ = 0;
};

} // namespace detail

// The standard explanation of a failed solve: one line per step of the proof, ending in
// "version solving failed", lines joined by line breaks. A tree that is a single fact gives
// that fact's sentence. Needs fmt formatters for the package, version and version-set types.
template <class P, VersionSet VS>
std::string report(const DerivationTree<P, VS>& tree) {
    // A new reporter for each call, because its lines and numbers are not cleared between reports.
    return detail::Reporter<P, VS>().report(tree);
}

} // namespace platform::pubgrub
