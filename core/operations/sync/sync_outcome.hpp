#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::operations {

// One locked project as the sync reports it: its first identifier and its locked version.
struct SyncedProject {
    std::string iri;
    std::string version;
    friend bool operator==(const SyncedProject&, const SyncedProject&) = default;
};

// The same, looking into the texts of a list that holds it (`SyncedProjects`).
struct SyncedProjectView {
    std::string_view iri;
    std::string_view version;

    SyncedProjectView(std::string_view iri, std::string_view version) : iri(iri), version(version) {}
    SyncedProjectView(const SyncedProject& project) : iri(project.iri), version(project.version) {}
    SyncedProject to_owned() const { return {std::string(iri), std::string(version)}; }
    friend bool operator==(const SyncedProjectView&, const SyncedProjectView&) = default;
};

// Synced projects in the order they came, their texts in one string. A no-op sync keeps every
// locked project: two strings each, made and freed, cost more than the rest of its turn.
class SyncedProjects {
public:
    SyncedProjects() = default;
    SyncedProjects(std::initializer_list<SyncedProject> projects) {
        for (const SyncedProject& project : projects)
            push_back(project.iri, project.version);
    }

    std::size_t size() const { return projects_.size(); }
    bool empty() const { return projects_.empty(); }
    // Room for `projects` more projects of `text_bytes` in all without growing.
    void reserve(std::size_t projects, std::size_t text_bytes) {
        projects_.reserve(projects_.size() + projects);
        texts_.reserve(texts_.size() + text_bytes);
    }
    void push_back(std::string_view iri, std::string_view version) {
        projects_.push_back({texts_.size(), iri.size(), version.size()});
        texts_.append(iri);
        texts_.append(version);
    }

    SyncedProjectView operator[](std::size_t position) const {
        const Project& project = projects_[position];
        const std::string_view texts(texts_);
        return {texts.substr(project.offset, project.iri_size),
                texts.substr(project.offset + project.iri_size, project.version_size)};
    }

    class iterator {
    public:
        using value_type = SyncedProjectView;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const SyncedProjects* list, std::size_t position) : list_(list), position_(position) {}
        SyncedProjectView operator*() const { return (*list_)[position_]; }
        iterator& operator++() {
            ++position_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++position_;
            return before;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        const SyncedProjects* list_ = nullptr;
        std::size_t position_ = 0;
    };
    using const_iterator = iterator;
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, projects_.size()}; }

    friend bool operator==(const SyncedProjects& a, const SyncedProjects& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t position = 0; position < a.size(); ++position)
            if (a[position] != b[position]) return false;
        return true;
    }

private:
    struct Project {
        std::size_t offset = 0; // of its IRI in `texts_`, its version right after
        std::size_t iri_size = 0;
        std::size_t version_size = 0;
    };
    std::vector<Project> projects_;
    std::string texts_;
};
static_assert(std::forward_iterator<SyncedProjects::iterator>);

// What a sync did, filled as it goes so that a failed sync still tells what it changed. The
// sync only appends.
struct SyncOutcome {
    std::vector<SyncedProject> installed;
    std::vector<SyncedProject> pruned;
    SyncedProjects kept;
    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

} // namespace bundra::operations
