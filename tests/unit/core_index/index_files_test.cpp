/*
 * Checks the two JSON files of an index from text to validated list: parsing, writing, and the
 * stricter check of version entries. Parsing looks at JSON shape and field types and leaves
 * version and digest as plain text; parse_version_entries then turns such a list into parsed
 * versions with bare digests, or rejects it as a whole with the first fault by its own ranking.
 * That check guarantees strictly descending precedence, on which find_version_entry is then
 * exercised. The interrupt test sets a flag shared beyond the test, so it has to clear it again.
 */
#include "core/index/index_files.hpp"
#include "core/index/version_entries.hpp"

#include "platform/error/error.hpp"
#include "platform/interrupt/interrupt_flag.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bundra::index {
namespace {

using model::InterchangeProjectUsageRaw;

constexpr std::string_view kVersionsUrl = "https://idx.example/acme/lib/versions.json";
// Sixteen digits four times over, which makes the 64 lowercase hex digits a sha256 digest needs.
const std::string kEntryHex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Must stay below kEntryHex: constants in one source file are initialised in the order they are
// written, and this one reads the other.
const std::string kEntryDigest = "sha256:" + kEntryHex;

// Fills in values that pass every check, so a test sets just the version or digest it is about.
// The size is 10 because zero is not accepted by the parser.
VersionEntry entry(std::string version, std::string digest = kEntryDigest) {
    return VersionEntry{std::move(version), {}, 10, std::move(digest), VersionStatus::Available};
}

std::vector<VersionEntry> entries(std::initializer_list<std::string> versions) {
    std::vector<VersionEntry> list;
    for (const auto& version : versions)
        list.push_back(entry(version));
    return list;
}

// Turns the parsed versions back into text, so that a comparison covers both their order and that
// parsing lost nothing, such as a pre-release part.
std::vector<std::string> checked_versions(const CheckedVersionEntries& checked) {
    std::vector<std::string> texts;
    for (const auto& e : *checked)
        texts.push_back(e.version.to_string());
    return texts;
}

TEST(IndexFiles, ReadsObjectsArraysAndDefaultsAndSkipsUnknownKeys) {
    // An entry may be an object with its keys in any order or an array by position: version,
    // usage, size, digest, and optionally status, which defaults to available. The digests
    // `anything` and `d` are accepted since their form is not checked at this stage. The first
    // size is 2^64 - 1, the largest u64, and must not pass through a floating point number.
    auto versions = parse_versions_json(R"({
        "note": {"any": [1, {"thing": null}]},
        "versions": [
          {"version": "2.0.0", "usage": [{"resource": "urn:x", "versionConstraint": "^1"}], "kpar_size": 18446744073709551615,
           "kpar_digest": "anything", "extra": [true]},
          ["1.0.0", [], 5, "d", "yanked"],
          ["0.9.0", [], 1, "d"],
          {"status": "removed", "kpar_digest": "d", "kpar_size": 3, "usage": [], "version": "0.1.0"}
        ]
      })");
    ASSERT_TRUE(versions.has_value()) << versions.error().message();
    const std::vector<VersionEntry> expected{
        {"2.0.0",
         {InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{"urn:x", "^1"}}},
         18446744073709551615u,
         "anything",
         VersionStatus::Available},
        {"1.0.0", {}, 5, "d", VersionStatus::Yanked},
        {"0.9.0", {}, 1, "d", VersionStatus::Available},
        {"0.1.0", {}, 3, "d", VersionStatus::Removed},
    };
    EXPECT_EQ(versions->versions, expected);

    // The same two notations for projects: `["urn:d"]` leaves out the status and becomes
    // available, and the unknown key `x` is skipped.
    auto index =
        parse_index_json(R"({"projects": [{"iri": "pkg:bundra/a/b", "x": 1}, ["urn:c", "removed"], ["urn:d"]]})");
    ASSERT_TRUE(index.has_value()) << index.error().message();
    EXPECT_EQ(index->projects, (std::vector<IndexProject>{{"pkg:bundra/a/b", ProjectStatus::Available},
                                                          {"urn:c", ProjectStatus::Removed},
                                                          {"urn:d", ProjectStatus::Available}}));

    EXPECT_EQ(parse_versions_json(" {\"versions\": []}\n").value(), VersionsJson{});
    EXPECT_EQ(parse_index_json("{\"projects\": []}").value(), IndexJson{});
}

TEST(IndexFiles, ADamagedFileIsUnreadableAsAWhole) {
    // Doubled braces stand for single ones in fmt, and the lone pair takes the members under test.
    // The fixed text before them is 66 characters long, so they start at column 67.
    auto with_entry = [](std::string_view members) {
        return fmt::format(R"({{"versions": [{{"version": "1.0.0", "usage": [], "kpar_digest": "d"{}}}]}})", members);
    };
    // Columns follow from where reading stopped. For `, "kpar_size": 0` the digit is at column 82
    // and the error names 83, one past it; with no members added, the missing field is noticed at
    // the closing brace, column 67. A size of 2^64 no longer fits a u64, so it is read as a
    // floating point number and fails by type, not by value.
    const std::pair<std::string, std::string> cases[] = {
        {with_entry(R"(, "kpar_size": 0)"), "invalid value: integer `0`, expected a nonzero u64 at line 1 column 83"},
        {with_entry(R"(, "kpar_size": -1)"), "invalid value: integer `-1`, expected a nonzero u64 at line 1 column 84"},
        {with_entry(R"(, "kpar_size": 1.0)"),
         "invalid type: floating point `1.0`, expected a nonzero u64 at line 1 column 85"},
        {with_entry(R"(, "kpar_size": 1e3)"),
         "invalid type: floating point `1000.0`, expected a nonzero u64 at line 1 column 85"},
        {with_entry(R"(, "kpar_size": 18446744073709551616)"),
         "invalid type: floating point `18446744073709552000.0`, expected a nonzero u64 at line 1 column 102"},
        {with_entry(R"(, "kpar_size": 1, "status": "Yanked")"),
         "unknown variant `Yanked`, expected one of `available`, `yanked`, `removed` at line 1 column 103"},
        {with_entry(R"(, "kpar_size": 1, "status": {"yanked": null})"),
         "invalid type: map, expected a string at line 1 column 95"},
        {with_entry(R"(, "kpar_size": 1, "kpar_size": 2)"), "duplicate field `kpar_size` at line 1 column 96"},
        {with_entry(""), "missing field `kpar_size` at line 1 column 67"},
        {R"({"versions": [{"version": "1.0.0", "kpar_digest": "d"}]})", "missing field `usage` at line 1 column 54"},
        {R"({"versions": [["1.0.0", [], 1]]})",
         "invalid length 3, expected struct VersionEntry with 5 elements at line 1 column 30"},
        {R"({"versions": []} [])", "trailing characters at line 1 column 18"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, message] : cases) {
        auto versions = parse_versions_json(text);
        ASSERT_FALSE(versions.has_value()) << text;
        EXPECT_EQ(versions.error().message(), message) << text;
    }

    // Projects know two states and versions three, so `yanked`, valid for a version, is refused
    // for a project.
    auto index = parse_index_json(R"({"projects": [{"iri": "urn:a", "status": "yanked"}]})");
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error().message(),
              "unknown variant `yanked`, expected `available` or `removed` at line 1 column 50");
}

// Empty text is accepted by the local readers alone; parse_versions_json reports EOF for it. Empty
// means zero bytes: a single space already goes to the JSON parser and fails. Anything else is
// read by the usual rules, array entries included.
TEST(IndexFiles, AnEmptyLocalFileIsAnEmptyList) {
    EXPECT_EQ(parse_local_index_json("").value(), IndexJson{});
    EXPECT_EQ(parse_local_versions_json("").value(), VersionsJson{});
    EXPECT_EQ(parse_local_versions_json(R"({"versions": [["1.0.0", [], 1, "d"]]})").value().versions.size(), 1u);
    EXPECT_FALSE(parse_local_index_json(" ").has_value());
}

TEST(IndexFiles, WritersGiveThePrettyLayoutAndReadBackUnchanged) {
    EXPECT_EQ(serialize_index_json(IndexJson{}), "{\n  \"projects\": []\n}\n");
    // The colon after `\xa9` also ends the hex escape, which would otherwise swallow any hex digit
    // that follows. The name holds UTF-8 and quotes to show that the former is written as it is
    // and the latter are escaped.
    const IndexJson index{
        {{"pkg:bundra/acme/lib", ProjectStatus::Available}, {"urn:caf\xc3\xa9:\"q\"", ProjectStatus::Removed}}};
    EXPECT_EQ(serialize_index_json(index), R"({
  "projects": [
    {
      "iri": "pkg:bundra/acme/lib"
    },
    {
      "iri": "urn:café:\"q\"",
      "status": "removed"
    }
  ]
}
)");
    EXPECT_EQ(parse_index_json(serialize_index_json(index)).value(), index);

    // A usage of unknown shape is kept as its whole JSON object, so it survives writing and
    // reading, unlike unknown keys of an entry, which are dropped.
    platform::json::Object unknown;
    unknown.insert_or_assign("future", platform::json::Value(true));
    const VersionsJson versions{{
        {"2.0.0-rc.1",
         {InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{"urn:a", "^1"}},
          InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Directory{"../b", "acme", "b"}},
          InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::KparPath{"c.kpar", "acme", "c"}},
          InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Unknown{unknown}}},
         18446744073709551615u,
         kEntryDigest,
         VersionStatus::Available},
        {"1.1.0", {}, 2, kEntryDigest, VersionStatus::Yanked},
        {"1.0.0", {}, 1, kEntryDigest, VersionStatus::Removed},
    }};
    const std::string text = serialize_versions_json(versions);
    // The status is written just when it is not available, so the first entry has none. `{0}`
    // inserts the same digest into all three entries.
    EXPECT_EQ(text, fmt::format(R"({{
  "versions": [
    {{
      "version": "2.0.0-rc.1",
      "usage": [
        {{
          "resource": "urn:a",
          "versionConstraint": "^1"
        }},
        {{
          "dir": "../b",
          "publisher": "acme",
          "name": "b"
        }},
        {{
          "kparPath": "c.kpar",
          "publisher": "acme",
          "name": "c"
        }},
        {{
          "future": true
        }}
      ],
      "kpar_size": 18446744073709551615,
      "kpar_digest": "{0}"
    }},
    {{
      "version": "1.1.0",
      "usage": [],
      "kpar_size": 2,
      "kpar_digest": "{0}",
      "status": "yanked"
    }},
    {{
      "version": "1.0.0",
      "usage": [],
      "kpar_size": 1,
      "kpar_digest": "{0}",
      "status": "removed"
    }}
  ]
}}
)",
                                kEntryDigest));
    EXPECT_EQ(parse_versions_json(text).value(), versions);

    // Unknown keys are not kept; a file these writers made reads and writes back to itself.
    auto read = parse_versions_json(R"({"versions": [{"x": 1, "version": "1.0.0", "usage": [], "kpar_size": 1,
                                       "kpar_digest": "d", "status": "available"}], "y": 2})");
    ASSERT_TRUE(read.has_value());
    const std::string written = serialize_versions_json(*read);
    // The input spells out `"status": "available"`, yet the output leaves it out, so a foreign
    // file may change on its first rewrite and is stable from then on.
    EXPECT_EQ(written, "{\n  \"versions\": [\n    {\n      \"version\": \"1.0.0\",\n      \"usage\": [],\n"
                       "      \"kpar_size\": 1,\n      \"kpar_digest\": \"d\"\n    }\n  ]\n}\n");
    EXPECT_EQ(serialize_versions_json(parse_versions_json(written).value()), written);
}

TEST(VersionEntries, EachFaultRejectsTheWholeFileWithItsMessage) {
    const std::string url(kVersionsUrl);
    auto with_digest = [](std::string version, std::string digest) {
        return std::vector<VersionEntry>{entry(std::move(version), std::move(digest))};
    };
    // The digest needs the `sha256:` prefix and exactly 64 lowercase hex digits: 63 plus a capital
    // `A` fails, and so does 63 alone. The bare hex with `abcdefg` behind it has 71 characters,
    // the same as a valid digest (7 + 64), so a length check alone would let it through. In the
    // last case a longer pre-release ranks higher, so `1.0.0-alpha.1` belongs before
    // `1.0.0-alpha`.
    const std::pair<std::vector<VersionEntry>, std::string> cases[] = {
        {with_digest("1.0.0", "sha256:" + std::string(63, 'a') + "A"),
         "versions.json at `" + url + "` has entry for version `1.0.0` with malformed `kpar_digest` = `sha256:" +
             std::string(63, 'a') + "A` (expected `sha256:<64-hex>`)"},
        {with_digest("1.0.0", "sha256:" + std::string(63, 'a')),
         "versions.json at `" + url + "` has entry for version `1.0.0` with malformed `kpar_digest` = `sha256:" +
             std::string(63, 'a') + "` (expected `sha256:<64-hex>`)"},
        {with_digest("1.0.0", "sha512:" + kEntryHex),
         "versions.json at `" + url + "` has entry for version `1.0.0` with malformed `kpar_digest` = `sha512:" +
             kEntryHex + "` (expected `sha256:<64-hex>`)"},
        {with_digest("1.0.0", kEntryHex + "abcdefg"),
         "versions.json at `" + url + "` has entry for version `1.0.0` with malformed `kpar_digest` = `" + kEntryHex +
             "abcdefg` (expected `sha256:<64-hex>`)"},
        {entries({"01.0.0"}), "versions.json at `" + url +
                                  "` has entry with non-semver version `01.0.0`: invalid leading zero in major version "
                                  "number"},
        {entries({"v1.0.0"}), "versions.json at `" + url +
                                  "` has entry with non-semver version `v1.0.0`: unexpected character 'v' while "
                                  "parsing major version number"},
        {entries({"1.0"}), "versions.json at `" + url +
                               "` has entry with non-semver version `1.0`: unexpected end of input while parsing minor "
                               "version number"},
        {entries({"2.0.0", "1.0.0+build.5"}),
         "versions.json at `" + url +
             "` has entry with version `1.0.0+build.5` carrying build metadata; build metadata is not permitted in "
             "index-advertised versions"},
        // The first faulty entry decides, whatever comes after it.
        {{entry("2.0.0", "sha256:"), entry("x")},
         "versions.json at `" + url +
             "` has entry for version `2.0.0` with malformed `kpar_digest` = `sha256:` (expected `sha256:<64-hex>`)"},
        // A repeat is reported although an earlier pair is already out of order.
        {entries({"2.0.0", "1.0.0", "2.0.0"}), "versions.json at `" + url + "` lists version `2.0.0` more than once"},
        {entries({"1.0.0", "2.0.0"}), "versions.json at `" + url +
                                          "` is not in descending semver precedence: `1.0.0` precedes `2.0.0` in wire "
                                          "order"},
        {entries({"1.0.0", "1.0.0-alpha", "1.0.0-alpha.1"}),
         "versions.json at `" + url +
             "` is not in descending semver precedence: `1.0.0-alpha` precedes `1.0.0-alpha.1` in wire order"},
    };
    for (const auto& [list, message] : cases) {
        auto checked = parse_version_entries(url, list);
        ASSERT_FALSE(checked.has_value()) << message;
        EXPECT_EQ(checked.error().message(), message);
    }

    // The parser's reason is the cause as well.
    auto bad = parse_version_entries(url, entries({"1.0"}));
    ASSERT_FALSE(bad.has_value());
    // ASSERT guards the dereference that follows.
    ASSERT_NE(bad.error().source(), nullptr);
    EXPECT_EQ(bad.error().source()->message(), "unexpected end of input while parsing minor version number");
}

TEST(VersionEntries, StrictlyDescendingPrecedencePasses) {
    // Comparison is by number, not by text: 10.0.0 ranks above 9.0.0 and beta.11 above beta.2. A
    // release ranks above its pre-releases, and a word above a number, so alpha.beta comes before
    // alpha.1. An empty list is in order as well.
    const std::vector<std::vector<std::string>> accepted = {
        {},
        {"1.0.0"},
        {"2.0.0", "1.0.0", "1.0.0-rc.1"},
        {"10.0.0", "9.0.0", "1.10.0", "1.9.0"},
        {"1.0.0", "1.0.0-rc.1", "1.0.0-beta.11", "1.0.0-beta.2", "1.0.0-beta", "1.0.0-alpha.beta", "1.0.0-alpha.1",
         "1.0.0-alpha"},
    };
    for (const auto& versions : accepted) {
        std::vector<VersionEntry> list;
        for (const auto& version : versions)
            list.push_back(entry(version));
        auto checked = parse_version_entries(kVersionsUrl, list);
        ASSERT_TRUE(checked.has_value()) << checked.error().message();
        EXPECT_EQ(checked_versions(*checked), versions);
    }
}

// A long listing in strict order, each version a release or a pre-release of one, highest first.
std::vector<std::string> long_listing(int releases) {
    std::vector<std::string> versions;
    for (int i = releases - 1; i >= 0; --i) {
        // i = 731 gives `7.31.0`. The minor number stays below 100, so counting i down lowers the
        // version at every step.
        const std::string release = fmt::format("{}.{}.0", i / 100, i % 100);
        versions.push_back(release);
        versions.push_back(release + "-rc.1");
    }
    return versions;
}

// The checked list answers every version at its place and nothing else: the first, the last,
// any between, and neither a version it lacks nor a listed one with build metadata.
TEST(VersionEntries, AListingIsItsOwnIndexByVersion) {
    // 1500 releases with one pre-release each make 3000 entries, from `14.99.0` down to
    // `0.0.0-rc.1`.
    const std::vector<std::string> versions = long_listing(1500);
    std::vector<VersionEntry> list;
    for (const auto& version : versions)
        list.push_back(entry(version));
    auto checked = parse_version_entries(kVersionsUrl, list);
    ASSERT_TRUE(checked.has_value()) << checked.error().message();
    // The first star opens the expected, the second gives the checked list inside it. The
    // reference stays valid as long as `checked` lives.
    const auto& listed = **checked;
    ASSERT_EQ(listed.size(), versions.size());

    // Releases sit at even positions and pre-releases at odd ones; the step of 97 is odd, so the
    // samples alternate between them.
    for (std::size_t at = 0; at < versions.size(); at += 97) {
        const auto* found = find_version_entry(listed, platform::semver::Version::parse(versions[at]).value());
        ASSERT_NE(found, nullptr) << versions[at];
        // Addresses are compared, not values: the result must point into the list itself, not at
        // an equal copy.
        EXPECT_EQ(found, &listed[at]) << versions[at];
    }
    EXPECT_EQ(find_version_entry(listed, listed.front().version), &listed.front());
    EXPECT_EQ(find_version_entry(listed, listed.back().version), &listed.back());
    // One lies above the first entry, one below the last and the others between. `7.31.0+build.1`
    // has the same precedence as the listed `7.31.0`, so a search by precedence alone would
    // wrongly find it.
    for (const std::string missing : {"15.0.0", "0.0.0-rc.0", "7.31.5", "7.31.0-rc.2", "7.31.0+build.1", "0.0.1"})
        EXPECT_EQ(find_version_entry(listed, platform::semver::Version::parse(missing).value()), nullptr) << missing;
    EXPECT_EQ(find_version_entry({}, platform::semver::Version::parse("1.0.0").value()), nullptr);
}

// However long the listing, a repeated version is reported as such before its order fault, the
// first repeat in file order deciding; a listing out of order without repeats names its first
// misplaced pair.
TEST(VersionEntries, RepeatsInALongListingAreReportedAsInAShortOne) {
    const std::string url(kVersionsUrl);
    std::vector<std::string> versions = long_listing(800);
    // Gives the message, or `accepted` if the listing passes, so an unexpected pass shows up as a
    // plain text mismatch. The listing is taken by value since its strings are moved out, which
    // leaves the caller's vector usable for the next case.
    const auto refusal = [&](std::vector<std::string> listing) {
        std::vector<VersionEntry> list;
        for (auto& version : listing)
            list.push_back(entry(std::move(version)));
        auto checked = parse_version_entries(kVersionsUrl, std::move(list));
        return checked ? std::string("accepted") : checked.error().message();
    };
    auto repeated = versions;
    // The new `2.0.0` lands before `2.99.0`, which is already an order fault, and meets the
    // original, now at index 1199. `5.5.0` first appears at index 588 but repeats at the very end.
    // The second occurrence is what counts, so `2.0.0` is reported.
    repeated.insert(repeated.begin() + 1000, "2.0.0");
    repeated.push_back("5.5.0");
    EXPECT_EQ(refusal(repeated), "versions.json at `" + url + "` lists version `2.0.0` more than once");
    auto twice_in_a_row = versions;
    // Two equal neighbours also break strict descent, but the repeat takes priority in the
    // message.
    twice_in_a_row.push_back(twice_in_a_row.back());
    EXPECT_EQ(refusal(twice_in_a_row), "versions.json at `" + url + "` lists version `0.0.0-rc.1` more than once");
    auto swapped = versions;
    // Index 1200 holds `1.99.0` and 1201 holds `1.99.0-rc.1`. After the swap the pre-release comes
    // first, so the message names the old entry 1201 before 1200.
    std::swap(swapped[1200], swapped[1201]);
    EXPECT_EQ(refusal(swapped), "versions.json at `" + url + "` is not in descending semver precedence: `" +
                                    versions[1201] + "` precedes `" + versions[1200] + "` in wire order");
}

// Ctrl-C stops the check of a listing, whatever it holds.
TEST(VersionEntries, AnInterruptStopsTheCheck) {
    // The listing is valid, so a refusal can come from nothing but the interrupt.
    std::vector<VersionEntry> list;
    for (auto& version : long_listing(300))
        list.push_back(entry(std::move(version)));
    platform::interrupt::request_interrupt();
    auto checked = parse_version_entries(kVersionsUrl, list);
    // Cleared before the first assertion: a failing ASSERT leaves the test at once, and a flag
    // still set would make later checks in the same process fail as interrupted.
    platform::interrupt::clear_interrupt();
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(std::holds_alternative<IndexProtocolError::Interrupted>(checked.error().variant()));
    EXPECT_EQ(checked.error().message(), "interrupted");
}

TEST(VersionEntries, ACheckedEntryKeepsTheEntryWithTheBareDigest) {
    std::vector<VersionEntry> list{entry("1.2.0-beta.1"), entry("1.0.0")};
    list[0].usage = {InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{"urn:a", std::nullopt}}};
    list[0].kpar_size = 18446744073709551615u;
    list[0].status = VersionStatus::Yanked;
    // The list is passed without a move because its first entry is compared with the result below.
    auto checked = parse_version_entries(kVersionsUrl, list);
    ASSERT_TRUE(checked.has_value()) << checked.error().message();
    const CheckedVersionEntry& first = (**checked)[0];
    EXPECT_EQ(first.version, platform::semver::Version::parse("1.2.0-beta.1").value());
    EXPECT_EQ(first.usage, list[0].usage);
    EXPECT_EQ(first.kpar_size, 18446744073709551615u);
    // The `sha256:` prefix is removed once it has been checked, leaving 64 of the 71 characters,
    // so users of a checked entry must not expect or strip it.
    EXPECT_EQ(first.kpar_digest, kEntryHex);
    EXPECT_EQ(first.status, VersionStatus::Yanked);
    EXPECT_EQ((**checked)[1].status, VersionStatus::Available);
}

} // namespace
} // namespace bundra::index
