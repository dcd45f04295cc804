/*
 * Checks what can be read from an environment: the IRIs and versions its entries give, where an
 * entry's directory lies, and what the listing prints. Each environment comes from `env_with` and
 * exists in memory only, so paths such as `/w/.bundra` are plain text and need not exist on disk.
 * The listing tests write to a string stream and compare the whole output, or the error message
 * when there is no environment or the stream refuses the text.
 */
#include "core/env/env_entry_queries.hpp"
#include "core/env/env_list.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace bundra::env {
namespace {

using testing::env_entry;

LocalDirectoryEnvironment env_with(std::vector<EnvProject> entries, std::string root = "/w/.bundra") {
    return LocalDirectoryEnvironment{std::move(root), EnvManifest{"0.1", std::move(entries)}};
}

// Only first identifiers name the environment's IRIs; any position finds an entry's version.
TEST(EnvEntryQueries, IrisAndVersions) {
    const auto env = env_with({env_entry("a", "1.0", "lib/a", {"A", "B"}), env_entry("none", "1", "lib/none"),
                               env_entry("b", "2.0", "lib/b", {"B"}), env_entry("a", "1.0", "lib/a2", {"A"}),
                               env_entry("c", "3.0", "lib/c", {"C", "A"})});
    EXPECT_EQ(env_installed_iris(env), (std::vector<std::string>{"A", "B", "C"}));
    // Equal versions are not merged: both `a` entries give 1.0, and `c` counts although `A` is its
    // second identifier.
    EXPECT_EQ(env_iri_versions(env.manifest.project, "A"), (std::vector<std::string>{"1.0", "1.0", "3.0"}));
    EXPECT_EQ(env_iri_versions(env.manifest.project, "B"), (std::vector<std::string>{"1.0", "2.0"}));
    EXPECT_TRUE(env_iri_versions(env.manifest.project, "Q").empty());
}

TEST(EnvEntryQueries, ProjectOfAnEntry) {
    struct Case {
        std::string name;
        std::string root;
        EnvProject entry;
        std::string dir;
        std::string nominal;
        std::optional<std::string> checksum;
    };
    EnvProject installed = env_entry("x", "1.0", "lib/x_1.0");
    installed.checksum = EnvProjectChecksum{EnvProjectChecksum::Kind::Src, "c0ffee"};
    EnvProject archived = env_entry("x", "1.0", "lib/x_1.0");
    archived.checksum = EnvProjectChecksum{EnvProjectChecksum::Kind::Kpar, "c0ffee"};
    const auto editable = [](std::string path) {
        EnvProject entry = env_entry("e", "1", std::move(path));
        entry.editable = true;
        // The checksum is set so that the editable cases prove it is dropped, not merely absent.
        entry.checksum = EnvProjectChecksum{EnvProjectChecksum::Kind::Src, "ignored"};
        return entry;
    };
    // An installed path is joined to the root, and its nominal form starts with the root's last
    // component. An editable path is resolved against the root's parent, and its nominal form
    // stays as written: from `/w`, `../other` gives `/other`, and `../../../x` stops at `/x`
    // because nothing lies above `/`. With `/` as the root there is no last component, so the
    // nominal path is plain `lib/x`.
    const std::vector<Case> cases = {
        {"source checksum", "/w/.bundra", installed, "/w/.bundra/lib/x_1.0", ".bundra/lib/x_1.0", "c0ffee"},
        {"archive checksum", "/w/.bundra", archived, "/w/.bundra/lib/x_1.0", ".bundra/lib/x_1.0", std::nullopt},
        {"editable beside", "/w/.bundra", editable("../other"), "/other", "../other", std::nullopt},
        {"editable inside", "/w/.bundra", editable("a/../b/c"), "/w/b/c", "a/../b/c", std::nullopt},
        {"editable above the root", "/w/.bundra", editable("../../../x"), "/x", "../../../x", std::nullopt},
        {"editable at the root", "/", editable("../x"), "/x", "../x", std::nullopt},
        {"installed at the root", "/", env_entry("x", "1", "lib/x"), "/lib/x", "lib/x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = env_entry_path(env_with({c.entry}, c.root), c.entry);
        EXPECT_EQ(project.project_path, c.dir);
        EXPECT_EQ(project.nominal_path, c.nominal);
        EXPECT_EQ(project.known_checksum, c.checksum);
    }
}

TEST(EnvList, OneLinePerInstalledVersion) {
    const auto env = env_with({env_entry("a", "1.0", "lib/a", {"A", "B"}), env_entry("c", "0.1", "lib/c", {"C"}),
                               env_entry("a", "2.0", "lib/a2", {"A"}), env_entry("none", "1", "lib/none"),
                               env_entry("c", "0.1", "lib/c2", {"C", "C"})});
    std::ostringstream out;
    ASSERT_TRUE(env_list(&env, out));
    // Lines are grouped by IRI, not kept in manifest order: `A` 2.0 comes before `C` 0.1. `B` is
    // only a second identifier and gets no line, and the entry that names `C` twice gives one
    // line.
    EXPECT_EQ(out.str(), "`A` 1.0\n`A` 2.0\n`C` 0.1\n`C` 0.1\n");

    std::ostringstream empty;
    const auto nothing = env_with({});
    ASSERT_TRUE(env_list(&nothing, empty));
    EXPECT_EQ(empty.str(), "");
}

TEST(EnvList, Failures) {
    std::ostringstream out;
    auto none = env_list(nullptr, out);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error()->message(), "unable to identify environment to list");

    std::ostringstream closed;
    // With badbit set beforehand every insertion fails without throwing, so the error has to come
    // from the stream's state.
    closed.setstate(std::ios::badbit);
    const auto env = env_with({env_entry("a", "1.0", "lib/a", {"A"})});
    auto unwritable = env_list(&env, closed);
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error()->message(), "failed to write the environment listing");
}

} // namespace
} // namespace bundra::env
