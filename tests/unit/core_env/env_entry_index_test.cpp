#include "core/env/env_entry_index.hpp"

#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bundra::env {
namespace {

using testing::env_entry;

// The index and a walk of the entries agree on every identifier's positions and on every
// directory name under `lib`, through a long run of entries taken out and put back at other
// positions: several entries share identifiers and names, one lists an identifier twice, one
// lies outside `lib`, and a shared name stays taken until its last entry goes. Whether any
// identifier is shared is known throughout.
TEST(EnvEntryIndex, AgreesWithAWalkOfTheEntriesAsTheyComeAndGo) {
    const std::vector<EnvProject> kinds = {
        env_entry("a", "1", "lib/a_1", {"urn:a", "urn:shared"}),
        env_entry("a", "2", "lib/a_2", {"urn:a"}),
        env_entry("b", "1", "lib/shared_name", {"urn:b", "urn:b", "urn:shared"}),
        env_entry("c", "1", "lib/shared_name", {"urn:c"}),
        env_entry("d", "1", "member", {"urn:d"}),
        env_entry("e", "1", "lib/e_1", {}),
    };
    const std::vector<std::string> identifiers = {"urn:a", "urn:b", "urn:c", "urn:d", "urn:shared", "urn:none"};
    const std::vector<std::string> names = {"a_1", "a_2", "shared_name", "e_1", "member", "lib"};

    std::vector<std::optional<EnvProject>> slots(12);
    std::vector<EnvProject> initial;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        slots[i] = kinds[i];
        initial.push_back(kinds[i]);
    }
    EnvEntryIndex index(initial);
    const auto check = [&](int step) {
        bool shared = false;
        for (const std::string& id : identifiers) {
            std::vector<std::size_t> expected;
            for (std::size_t p = 0; p < slots.size(); ++p)
                if (slots[p] && std::ranges::find(slots[p]->identifiers, id) != slots[p]->identifiers.end())
                    expected.push_back(p);
            const auto found = index.positions(id);
            ASSERT_EQ(std::vector<std::size_t>(found.begin(), found.end()), expected) << step << " " << id;
            shared = shared || expected.size() > 1;
        }
        ASSERT_EQ(index.identifiers_unshared(), !shared) << step;
        for (const std::string& name : names) {
            bool taken = false;
            for (const auto& slot : slots)
                taken = taken || (slot && env_entry_lib_name(*slot) == name);
            ASSERT_EQ(index.lib_name_taken(name), taken) << step << " " << name;
        }
    };
    check(-1);
    std::uint32_t state = 7;
    const auto next = [&](std::size_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (int step = 0; step < 2000; ++step) {
        const std::size_t position = next(slots.size());
        if (slots[position]) {
            index.erase(*slots[position], position);
            slots[position].reset();
        } else {
            slots[position] = kinds[next(kinds.size())];
            index.insert(*slots[position], position);
        }
        check(step);
    }
}

TEST(EnvEntryIndex, FirstOfVersionIsTheFirstEntryOfThatVersion) {
    const std::vector<EnvProject> entries = {
        env_entry("a", "1", "lib/x", {"urn:other"}), env_entry("a", "2", "lib/y", {"urn:a"}),
        env_entry("a", "1", "lib/z", {"urn:a"}), env_entry("a", "1", "lib/w", {"urn:b", "urn:a"})};
    const EnvEntryIndex index(entries);
    EXPECT_EQ(index.first_of_version(entries, "urn:a", "1"), 2u);
    EXPECT_EQ(index.first_of_version(entries, "urn:a", "2"), 1u);
    EXPECT_EQ(index.first_of_version(entries, "urn:a", "3"), std::nullopt);
    EXPECT_EQ(index.first_of_version(entries, "urn:none", "1"), std::nullopt);
    EXPECT_TRUE(EnvEntryIndex().positions("urn:a").empty());
}

} // namespace
} // namespace bundra::env
