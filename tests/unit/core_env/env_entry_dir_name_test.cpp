/*
 * Checks how a project's directory under `lib` gets its name, using tables of inputs and expected
 * results. `version_dir_slug` reduces a version to a short piece of a path, `env_entry_in_lib_dir`
 * decides from an entry's path whether it counts as lying in `lib`, and `env_project_dir_name`
 * joins the IRI's stem and the slug, adding a counter while entries already hold the name. The
 * entries are plain values in memory, so no directory is made.
 */
#include "core/env/env_entry_dir_name.hpp"
#include "core/env/version_dir_slug.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::env {
namespace {

TEST(VersionDirSlug, Slugs) {
    // The limit of 30 counts bytes: 28 ones and the two-byte `é` fill it exactly, while 29 ones
    // and `é` would need 31, so the character goes as a whole. Some literals are split because a
    // `\x` escape swallows all hex digits that follow it.
    const std::pair<std::string, std::string> cases[] = {
        {"1.0.0", "1.0.0"},
        {"1.0.0-beta+build.5", "1.0.0-beta-build.5"},
        {" V2.0 ", "v2.0"},
        {"1.0..0", "1.0.0"},
        {"1.-0", "1.0"},
        {"1-.0", "1-0"},
        {"(1.0)", "1.0"},
        {"1/../2", "1-2"}, // a run of separators keeps its first
        {"1\\2 3", "1-2-3"},
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ", "abcdefghijklmnopqrstuvwxyzabcd"},
        {"123456789012345678901234567890.1", "123456789012345678901234567890"},
        {"12345678901234567890123456789.1", "12345678901234567890123456789"}, // cut after the `.`
        {"+++", ""},
        {"", ""},
        {"STRASSE-\xC3\x9F", "strasse-ss"}, // full case folding
        {"e\xCC\x81", "\xC3\xA9"},          // composed
        {"\xC2\x85"
         "1.0\xE2\x80\x8B",
         "1.0"}, // C1 control, zero-width space
        {"\xC2\xA0"
         "1\xC2\xA0"
         "2",
         "1\xC2\xA0"
         "2"}, // an inner no-break space stays
        {"1\xE2\x80\x8E\xEF\xBF\xBD"
         "2",
         "1-2"}, // Bidi mark, U+FFFD
        {"1\xFF\xFE"
         "2\xC3",
         "1-2"}, // bytes that are no UTF-8
        {"1\xE2\x80\x8E"
         ".2",
         "1-2"}, // only the first of a run
        {std::string(28, '1') + "\xC3\xA9", std::string(28, '1') + "\xC3\xA9"},
        {std::string(29, '1') + "\xC3\xA9", std::string(29, '1')}, // no half character
    };
    for (const auto& [version, slug] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(version_dir_slug(version), slug);
        EXPECT_LE(version_dir_slug(version).size(), 30u);
    }
}

TEST(EnvEntryDirName, InLibDir) {
    // The path is judged as written, by its first component: `./lib/x` is refused although it
    // leads to the same place, and `libx/y` shows that a bare prefix does not do.
    const std::pair<std::string, bool> cases[] = {
        {"lib", true},     {"lib/", true},    {"lib/x", true}, {"lib//x", true}, {"./lib/x", false},
        {"libx/y", false}, {"/lib/x", false}, {"", false},     {"x/lib", false}, {"../lib/x", false},
    };
    for (const auto& [path, under] : cases) {
        SCOPED_TRACE(path);
        EnvProject entry;
        entry.path = path;
        EXPECT_EQ(env_entry_in_lib_dir(entry), under);
    }
}

// Name and version are fixed, so only the path and the editable flag can sway the chosen name.
EnvProject at(std::string path, bool editable = false) {
    EnvProject entry;
    entry.name = "n";
    entry.version = "1";
    entry.path = std::move(path);
    entry.editable = editable;
    return entry;
}

TEST(EnvEntryDirName, CounterSkipsTheNamesOfEntriesUnderLib) {
    const auto iri = platform::iri::Iri::parse("pkg:bundra/acme/widgets").value();
    struct Case {
        std::string name;
        std::vector<EnvProject> entries;
        std::string version;
        std::string dir;
    };
    // With `acme-widgets_1.0.0` and `acme-widgets_1_1.0.0` taken, the counter passes 1 and settles
    // on 2, in either order of entries. Only the last component of a path under `lib` is compared,
    // so `lib/sub/acme-widgets_1.0.0/` takes the name too.
    const std::vector<Case> cases = {
        {"free", {}, "1.0.0", "lib/acme-widgets_1.0.0"},
        {"taken twice",
         {at("lib/acme-widgets_1.0.0"), at("lib/acme-widgets_1_1.0.0")},
         "1.0.0",
         "lib/acme-widgets_2_1.0.0"},
        {"taken twice, other order",
         {at("lib/acme-widgets_1_1.0.0"), at("lib/acme-widgets_1.0.0")},
         "1.0.0",
         "lib/acme-widgets_2_1.0.0"},
        {"same name in another directory", {at("lib/sub/acme-widgets_1.0.0/")}, "1.0.0", "lib/acme-widgets_1_1.0.0"},
        {"outside lib",
         {at("../acme-widgets_1.0.0", true), at("other/acme-widgets_1.0.0"), at("./lib/acme-widgets_1.0.0", true)},
         "1.0.0",
         "lib/acme-widgets_1.0.0"},
        {"editable under lib counts", {at("lib/acme-widgets_1.0.0", true)}, "1.0.0", "lib/acme-widgets_1_1.0.0"},
        {"no last name", {at("lib/..", true)}, "1.0.0", "lib/acme-widgets_1.0.0"},
        {"empty slug", {}, "+", "lib/acme-widgets_"},
        {"empty slug taken", {at("lib/acme-widgets_")}, "+", "lib/acme-widgets_1_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(env_project_dir_name(c.entries, iri, c.version), c.dir);
    }
}

} // namespace
} // namespace bundra::env
