#pragma once

#include <expected>
#include <memory>
#include <type_traits>
#include <variant>

namespace bundra::resolve {

namespace candidate_item_detail {
template <class T>
inline constexpr bool is_expected = false;
template <class T, class E>
inline constexpr bool is_expected<std::expected<T, E>> = true;

template <class T>
inline constexpr bool is_shared = false;
template <class T>
inline constexpr bool is_shared<std::shared_ptr<T>> = true;

// A candidate of a priority resolver: one side's candidate, kept as that side made it.
template <class C>
concept SideChoice = requires(const C& c) {
    typename C::Higher;
    typename C::Lower;
    c.variant();
    c.is_higher();
};
} // namespace candidate_item_detail

// Takes one candidate item apart, whatever resolvers made it: an error item goes to `on_error`
// with its error, a project to `on_project`. A priority resolver's candidate is its side's item,
// and a shared project is the project it shares.
template <class Item, class OnProject, class OnError>
void visit_candidate_item(const Item& item, OnProject&& on_project, OnError&& on_error) {
    using namespace candidate_item_detail;
    if constexpr (is_expected<Item>) {
        if (!item)
            on_error(item.error());
        else
            visit_candidate_item(*item, on_project, on_error);
    } else if constexpr (SideChoice<Item>) {
        std::visit([&](const auto& side) { visit_candidate_item(side.candidate, on_project, on_error); },
                   item.variant());
    } else if constexpr (is_shared<Item>) {
        visit_candidate_item(*item, on_project, on_error);
    } else {
        on_project(item);
    }
}

} // namespace bundra::resolve
