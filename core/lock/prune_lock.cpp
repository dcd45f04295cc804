#include "core/lock/prune_lock.hpp"

#include "core/model/relative_path.hpp"

#include <algorithm>
#include <unordered_map>

namespace bundra::lock {
namespace {

// Relative, without `.` or `..` components, or `.` itself: the project lies in place below the
// lock's directory.
bool is_editable_root(const Project& project) {
    if (project.sources.size() != 1) return false;
    const auto* editable = std::get_if<Source::Editable>(&project.sources.front().variant);
    constexpr model::RelativePathCheckMode kInside{.allow_relative_components = false, .allow_directory = true};
    return editable && model::check_unix_relative_path(editable->editable, kInside).has_value();
}

bool same_publisher(const std::optional<std::string>& entry, std::optional<std::string_view> given) {
    if (!entry || !given) return !entry && !given;
    return *entry == *given;
}

// Marks positions as kept; each one is queued once, when first kept, so the walk is linear.
class Reach {
public:
    explicit Reach(std::size_t size) : kept_(size, false) {}

    void keep(std::size_t position, bool follow) {
        if (kept_[position]) return;
        kept_[position] = true;
        if (follow) queue_.push_back(position);
    }
    void follow(std::size_t position) { queue_.push_back(position); }
    bool kept(std::size_t position) const { return kept_[position]; }
    bool pending() const { return next_ < queue_.size(); }
    std::size_t take() { return queue_[next_++]; }

private:
    std::vector<bool> kept_;
    std::vector<std::size_t> queue_;
    std::size_t next_ = 0;
};

} // namespace

std::optional<std::vector<Project>> prune_lock_unreachable(Lock& lock, std::optional<std::string_view> publisher,
                                                           std::string_view name, std::string_view removed_usage) {
    auto& projects = lock.projects;
    if (projects.empty()) return std::nullopt;

    // Views into identifiers, which nothing below changes.
    std::unordered_map<std::string_view, std::size_t> by_first_identifier;
    Reach reach(projects.size());
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& project = projects[i];
        if (!project.identifiers.empty()) by_first_identifier.insert_or_assign(project.identifiers.front(), i);
        if (!is_editable_root(project)) continue;
        reach.keep(i, false);
        if (same_publisher(project.publisher, publisher) && project.name == name) {
            // An earlier root with the same publisher and name stays a root: its usages are
            // walked like any other root's, or its dependencies would be dropped under it.
            if (current) reach.follow(*current);
            current = i;
        } else {
            reach.follow(i);
        }
    }
    if (!current) return std::nullopt;

    const auto lookup_and_keep = [&](std::string_view usage) {
        if (const auto found = by_first_identifier.find(usage); found != by_first_identifier.end())
            reach.keep(found->second, true);
    };

    auto& usages = projects[*current].usages;
    bool listed = false;
    for (const auto& usage : usages) {
        if (usage == removed_usage) {
            listed = true;
        } else {
            lookup_and_keep(usage);
        }
    }
    if (!listed) return std::vector<Project>{};
    // Every occurrence goes: a copy left behind would name a project that is dropped below.
    usages.erase(removed_usage);

    while (reach.pending()) {
        const std::size_t position = reach.take();
        for (const auto& usage : projects[position].usages)
            lookup_and_keep(usage);
    }

    std::vector<Project> kept;
    std::vector<Project> removed;
    for (std::size_t i = 0; i < projects.size(); ++i)
        (reach.kept(i) ? kept : removed).push_back(std::move(projects[i]));
    projects = std::move(kept);
    return removed;
}

} // namespace bundra::lock
