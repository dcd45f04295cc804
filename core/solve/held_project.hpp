#pragma once

#include "core/resolve/priority_candidate.hpp"
#include "core/resolve/resolved_project.hpp"
#include "platform/error/internal_error.hpp"

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace bundra::solve {

// A smaller form some projects can take while the solver only weighs them: `Small`, whether a
// project `fits` it, `shrink` into it (of one that fits) and `grow` back into the same project.
// A kind without one is held whole.
template <class Project>
struct SmallForm {};

template <class Project>
concept HasSmallForm = requires(const Project& project, Project&& whole, typename SmallForm<Project>::Small&& small) {
    { SmallForm<Project>::fits(project) } -> std::same_as<bool>;
    { SmallForm<Project>::shrink(std::move(whole)) } -> std::same_as<typename SmallForm<Project>::Small>;
    { SmallForm<Project>::grow(std::move(small)) } -> std::same_as<Project>;
};

// An index version is a handle on its listing's entry, an eighth of the largest kind's size.
template <>
struct SmallForm<resolve::ResolvedProject> {
    using Small = resolve::ResolvedProject::IndexProject;
    static bool fits(const resolve::ResolvedProject& project) { return std::holds_alternative<Small>(project.kind()); }
    static Small shrink(resolve::ResolvedProject&& project) { return std::get<Small>(std::move(project).into_kind()); }
    static resolve::ResolvedProject grow(Small&& small) { return resolve::ResolvedProject(std::move(small)); }
};

// The small form of the one side that has one; a choice with both sides small is held whole.
template <class H, class L>
requires(HasSmallForm<H> != HasSmallForm<L>)
struct SmallForm<resolve::PriorityCandidate<H, L>> {
    using Choice = resolve::PriorityCandidate<H, L>;
    static constexpr bool kLower = HasSmallForm<L>;
    using Side = std::conditional_t<kLower, L, H>;
    using Part = std::conditional_t<kLower, typename Choice::Lower, typename Choice::Higher>;
    using Small = typename SmallForm<Side>::Small;

    static bool fits(const Choice& project) {
        const auto* part = std::get_if<Part>(&project.variant());
        return part != nullptr && SmallForm<Side>::fits(part->candidate);
    }
    static Small shrink(Choice&& project) {
        return SmallForm<Side>::shrink(std::move(std::get<Part>(project.variant()).candidate));
    }
    static Choice grow(Small&& small) { return Choice(Part{SmallForm<Side>::grow(std::move(small))}); }
};

namespace detail {
struct NoSmallForm {};
template <class Project>
struct SmallOf {
    using type = NoSmallForm;
};
template <HasSmallForm Project>
struct SmallOf<Project> {
    using type = typename SmallForm<Project>::Small;
};
} // namespace detail

// A candidate's project as the solver keeps it. Of a long listing nearly every version is only
// weighed and never chosen, so a project that fits its kind's small form is kept in it, inline,
// and made whole only when first looked at; any other is kept whole, apart, so that the list it
// sits in moves little as it grows. Once looked at, the whole project stays put: the solver holds
// on to a chosen one while it goes on.
template <class Project>
class HeldProject {
public:
    explicit HeldProject(Project project) : held_(hold(std::move(project))) {}

    // Made whole on first use (the small form moves into it); the same object ever after.
    const Project& operator*() const {
        if (auto* small = std::get_if<Small>(&held_)) held_ = std::make_unique<Project>(grow(std::move(*small)));
        return *std::get<Whole>(held_);
    }
    const Project* operator->() const { return &**this; }
    // The same, to change in place (a pairing settled).
    Project& operator*() { return const_cast<Project&>(*std::as_const(*this)); }

    // The project itself, taken out of the holder.
    Project take() && {
        if (auto* small = std::get_if<Small>(&held_)) return grow(std::move(*small));
        return std::move(*std::get<Whole>(held_));
    }

private:
    using Small = typename detail::SmallOf<Project>::type;
    using Whole = std::unique_ptr<Project>;
    using Held = std::variant<Small, Whole>;

    static Held hold(Project&& project) {
        if constexpr (HasSmallForm<Project>) {
            if (SmallForm<Project>::fits(project))
                return Held(std::in_place_index<0>, SmallForm<Project>::shrink(std::move(project)));
        }
        return Held(std::in_place_index<1>, std::make_unique<Project>(std::move(project)));
    }
    static Project grow(Small&& small) {
        if constexpr (HasSmallForm<Project>)
            return SmallForm<Project>::grow(std::move(small));
        else
            throw platform::InternalError("a project without a small form held small");
    }

    mutable Held held_;
};

} // namespace bundra::solve
