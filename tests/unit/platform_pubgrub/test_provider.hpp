/*
 * Releases are stored per package in a map ordered by version, and the solver reads them by
 * ranking packages, choosing a version and then asking for its dependencies. Errors planted for a
 * package take precedence over its stored releases. Choices and dependency requests are logged
 * before they are answered, so failed ones count too. The logs are not cleared between solves, so
 * a test that counts entries needs a fresh provider.
 */
#pragma once

// A dependency provider over an in-memory registry, for the solver's tests and benchmark.
// It decides the package with the fewest allowed versions first and picks the highest
// allowed version, the heuristics of the published algorithm's examples.

#include "platform/pubgrub/dependency_provider.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::pubgrub::testing {

template <VersionSet VS, class P = std::string>
class TestProvider {
public:
    using Package = P;
    using VersionSet = VS;
    using Version = VersionOf<VS>;
    using Priority = std::int64_t;
    using Error = std::string;

    void add(const P& package, const Version& version, DependencyList<P, VS> dependencies = {}) {
        // Adding the same version again replaces its entry, even one marked unavailable.
        registry_[package][version] = std::move(dependencies);
    }
    void add_unavailable(const P& package, const Version& version, std::string reason) {
        registry_[package][version] = Unavailable{std::move(reason)};
    }
    void fail_choosing(const P& package, std::string error) { choose_errors_[package] = std::move(error); }
    void fail_dependencies(const P& package, std::string error) { dependency_errors_[package] = std::move(error); }

    Priority prioritize(const P& package, const VS& allowed) const {
        Priority count = 0;
        if (const auto* versions = find(package)) {
            for (const auto& entry : *versions)
                count += allowed.contains(entry.first) ? 1 : 0;
        }
        // The count is negated because the highest priority is decided first: one allowed version
        // gives -1 and beats three at -3. An unknown package gives 0 and beats both, so dead ends
        // surface early.
        return -count;
    }

    std::expected<std::optional<Version>, Error> choose_version(const P& package, const VS& allowed) {
        chosen_packages.push_back(package);
        if (auto error = choose_errors_.find(package); error != choose_errors_.end()) {
            return std::unexpected(error->second);
        }
        if (const auto* versions = find(package)) {
            // The map ascends by version, so walking it backwards makes the first allowed entry
            // the highest.
            for (auto entry = versions->rbegin(); entry != versions->rend(); ++entry) {
                if (allowed.contains(entry->first)) return entry->first;
            }
        }
        return std::nullopt;
    }

    std::expected<Dependencies<P, VS>, Error> get_dependencies(const P& package, const Version& version) {
        dependency_requests.emplace_back(package, version);
        if (auto error = dependency_errors_.find(package); error != dependency_errors_.end()) {
            return std::unexpected(error->second);
        }
        // The release must be stored already, which holds for whatever `choose_version` returned.
        return find(package)->at(version);
    }

    std::vector<P> chosen_packages;                         // every package asked for a version, in order
    std::vector<std::pair<P, Version>> dependency_requests; // in order

private:
    const std::map<Version, Dependencies<P, VS>>* find(const P& package) const {
        const auto found = registry_.find(package);
        return found == registry_.end() ? nullptr : &found->second;
    }

    std::unordered_map<P, std::map<Version, Dependencies<P, VS>>> registry_;
    std::unordered_map<P, std::string> choose_errors_;
    std::unordered_map<P, std::string> dependency_errors_;
};

} // namespace platform::pubgrub::testing
