/*
 * Checks that identifier lookup ignores case and returns the listed spelling, and that the
 * built-in tables match the license list installed on the machine.
 */
#include "platform/spdx/license_ids.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace platform::spdx::ids {
namespace {

TEST(SpdxIds, LookupIgnoresCaseAndAnswersTheListedSpelling) {
    EXPECT_EQ(find_id(licenses, "MIT"), "MIT");
    EXPECT_EQ(find_id(licenses, "apache-2.0"), "Apache-2.0");
    EXPECT_EQ(find_id(licenses, "0bsd"), "0BSD");
    // Current and deprecated identifiers are in separate tables, so a miss in one says nothing
    // about the other.
    EXPECT_EQ(find_id(licenses, "GPL-2.0"), std::nullopt);
    EXPECT_EQ(find_id(deprecated_licenses, "GPL-2.0"), "GPL-2.0");
    EXPECT_EQ(find_id(exceptions, "classpath-exception-2.0"), "Classpath-exception-2.0");
    EXPECT_EQ(find_id(licenses, ""), std::nullopt);
    EXPECT_EQ(find_id(licenses, "ZZZZ-unknown"), std::nullopt);
}

TEST(SpdxIds, EveryTableEntryIsFoundAsItself) {
    // Would catch an entry that lookup cannot reach, or one hidden by another that differs only in
    // case.
    for (auto table : {licenses, deprecated_licenses, exceptions})
        for (std::string_view id : table)
            EXPECT_EQ(find_id(table, id), id);
}

// The committed table must match the installed lists, or the generator was not re-run.
TEST(SpdxIds, TableIsTheInstalledListVersion) {
    std::ifstream package("/usr/share/nodejs/spdx-license-ids/package.json");
    // A machine without the package skips the test instead of failing it.
    if (!package) GTEST_SKIP() << "node-spdx-license-ids is not installed";
    std::stringstream text;
    text << package.rdbuf();
    EXPECT_NE(text.str().find("\"version\": \"" + std::string(license_list_version) + "\""), std::string::npos);
    EXPECT_EQ(licenses.size() > 400, true);
}

} // namespace
} // namespace platform::spdx::ids
