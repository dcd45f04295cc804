/*
 * Follows a project usage from JSON text to its raw form, on to the checked form, and back again.
 * Reading is lenient: an object that fits no known form is kept whole, and only the conversion to
 * the checked form refuses it. That conversion validates resources, version requirements and
 * paths, and converting back gives requirements in canonical spelling. The display functions
 * accept both forms and show for each what it holds.
 */
#include "core/model/json_text.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/usage_conversion.hpp"
#include "core/model/usage_display.hpp"
#include "core/model/usage_json.hpp"

#include "platform/json/json_decode.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

namespace json = platform::json;
using Raw = InterchangeProjectUsageRaw;
using Checked = InterchangeProjectUsage;
using E = InterchangeProjectValidationError;

// A failed read is reported here and yields a default usage, so the calling test goes on to its
// own comparisons.
Raw read_usage(std::string_view text) {
    auto usage = json::decode(text, decode_usage);
    EXPECT_TRUE(usage.has_value()) << text;
    return usage ? *usage : Raw{};
}

std::string written(const Raw& usage) {
    std::string out;
    json::Writer writer(out, json::Writer::Style::Pretty);
    write_usage(writer, usage);
    return out;
}

TEST(UsageJson, FormsAreTriedInOrder) {
    EXPECT_EQ(read_usage(R"({"resource":"urn:x","versionConstraint":null})"), (Raw{Raw::Resource{"urn:x", {}}}));
    EXPECT_EQ(read_usage(R"({"resource":"urn:x"})"), (Raw{Raw::Resource{"urn:x", {}}}));
    EXPECT_EQ(read_usage(R"({"versionConstraint":"^1","resource":"urn:\u0078"})"),
              (Raw{Raw::Resource{"urn:x", "^1"}}));
    EXPECT_EQ(read_usage(R"({"dir":"d","resource":"urn:x"})"), (Raw{Raw::Resource{"urn:x", {}}}));
    EXPECT_EQ(read_usage(R"({"name":"n","dir":"d","publisher":"p","x":1})"), (Raw{Raw::Directory{"d", "p", "n"}}));
    EXPECT_EQ(read_usage(R"({"kparPath":"a.kpar","publisher":"p","name":"n"})"),
              (Raw{Raw::KparPath{"a.kpar", "p", "n"}}));
}

// One wrongly typed, missing or repeated key is enough to rule a form out, even when the remaining
// keys fit. The error lists each key once, in order of appearance, so a repeated `name` is shown a
// single time.
TEST(UsageJson, ObjectsOfNoKnownFormAreKeptWholeAndRefusedWhenChecked) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"resource":1})", "`resource`"},
        {R"({"resource":"urn:x","versionConstraint":2})", "`resource`, `versionConstraint`"},
        {R"({"dir":"d","publisher":"p"})", "`dir`, `publisher`"},
        {R"({"resource":"urn:a","resource":"urn:b"})", "`resource`"},
        {R"({"resource":"urn:a","versionConstraint":"1","versionConstraint":"2"})", "`resource`, `versionConstraint`"},
        {R"({"dir":"d","publisher":"p","name":"n","name":"m"})", "`dir`, `publisher`, `name`"},
        {"{}", "no keys"},
    };
    for (const auto& [text, keys] : cases) {
        const Raw usage = read_usage(text);
        ASSERT_TRUE(std::holds_alternative<Raw::Unknown>(usage.form)) << text;
        auto checked = usage_from_raw(usage);
        ASSERT_FALSE(checked.has_value()) << text;
        EXPECT_EQ(std::get<E::UnknownUsageKind>(checked.error().variant()).keys, keys) << text;
        EXPECT_EQ(display_usage(usage), "unrecognized usage with " + std::string(keys));
    }
    // The kept object holds one entry per key with the last value, so the fact that the key was
    // repeated is gone after reading.
    const Raw read = read_usage(R"({"resource":"urn:a","resource":"urn:b"})");
    const auto& repeated = std::get<Raw::Unknown>(read.form);
    EXPECT_EQ(repeated.object.size(), 1u);
    EXPECT_EQ(repeated.object.find("resource")->as_string(), "urn:b");
}

// Key order is kept at both levels and the nested null is written out rather than dropped, so an
// entry of unknown form survives a read and write.
TEST(UsageJson, UnknownObjectsAreWrittenBackInTheirOrder) {
    const Raw usage = read_usage(R"({"zeta":1,"alpha":{"b":[1,"x"],"a":null}})");
    EXPECT_EQ(written(usage), R"({
  "zeta": 1,
  "alpha": {
    "b": [
      1,
      "x"
    ],
    "a": null
  }
})");
    EXPECT_EQ(written(Raw{Raw::Unknown{}}), "{}");
}

// Leniency ends at objects: a single entry of another type makes the whole project info fail to
// decode. Only the start of the message is compared, because the column varies with the entry.
TEST(UsageJson, NonObjectEntriesFailTheWholeRead) {
    for (std::string_view entry : {"[]", "\"urn:x\"", "null", "3"}) {
        const std::string text = R"({"name":"a","version":"1","usage":[)" + std::string(entry) + "]}";
        auto info = decode_project_info(text);
        ASSERT_FALSE(info.has_value()) << entry;
        EXPECT_TRUE(info.error().message().starts_with(
            "data did not match any variant of untagged enum InterchangeProjectUsageG at line 1"))
            << info.error().message();
    }
}

TEST(UsageConversion, ResourceChecks) {
    struct Case {
        std::string_view resource;
        std::optional<std::string> constraint;
        std::optional<std::size_t> failure; // variant index of the error
    };
    // The index is taken from a variant built with the wanted alternative, so the expectations
    // still hold if the alternatives are reordered. The field values play no part.
    const auto purl = E::Variant(E::MalformedUsageBundraPurl{}).index();
    const auto iri = E::Variant(E::InvalidUsageResource{}).index();
    const auto req =
        E::Variant(E::InvalidUsageVersionConstraint{"", "", platform::semver::SemverError::empty()}).index();
    // `pkg:bundra/Acme/widgets` fails because it is not in canonical form.
    // `pkg:BUNDRA/Acme/widgets` is not treated as such a package URL, so it only has to be a valid
    // IRI and passes.
    const Case cases[] = {
        {"pkg:bundra/acme/widgets", "1.2", {}},
        {"PKG:bundra/acme/widgets", {}, {}},
        {"pkg:bundra/Acme/widgets", {}, purl},
        {"pkg:BUNDRA/Acme/widgets", {}, {}},
        {"urn:has space", {}, iri},
        {"no-scheme", {}, iri},
        {"urn:x", "not a requirement", req},
    };
    for (const auto& c : cases) {
        auto checked = usage_from_raw(Raw{Raw::Resource{std::string(c.resource), c.constraint}});
        if (!c.failure) {
            EXPECT_TRUE(checked.has_value()) << c.resource;
        } else {
            ASSERT_FALSE(checked.has_value()) << c.resource;
            EXPECT_EQ(checked.error().variant().index(), *c.failure) << c.resource;
        }
    }
}

// A bare `1.2` comes back as `^1.2`, and a comma gains a space. The resource is left exactly as
// written, including the upper-case scheme and the escape `%41`.
TEST(UsageConversion, RequirementsComeBackCanonical) {
    const std::pair<std::string, std::string> cases[] = {{"1.2", "^1.2"}, {"*", "*"}, {">=1.0,<2.0", ">=1.0, <2.0"}};
    for (const auto& [given, canonical] : cases) {
        const Raw raw{Raw::Resource{"URN:Keep%41", given}};
        auto checked = usage_from_raw(raw);
        ASSERT_TRUE(checked.has_value()) << given;
        EXPECT_EQ(display_usage(raw), "IRI `URN:Keep%41` (" + given + ")");
        EXPECT_EQ(display_usage(*checked, std::nullopt), "IRI `URN:Keep%41` (" + canonical + ")");
        // Moving hands over the contents of the checked usage, so this has to come after it has
        // been displayed.
        EXPECT_EQ(usage_to_raw(std::move(*checked)), (Raw{Raw::Resource{"URN:Keep%41", canonical}}));
    }
}

TEST(UsageConversion, PathChecks) {
    // Both forms may climb with `..`, and both refuse faulty paths. A trailing slash is fine for a
    // directory but not for a KPAR file, which is why `../lib/` passes and `dist/` fails.
    const std::pair<Raw, bool> cases[] = {
        {Raw{Raw::Directory{".", "p", "n"}}, true},          {Raw{Raw::Directory{"../lib/", "p", "n"}}, true},
        {Raw{Raw::Directory{"/abs", "p", "n"}}, false},      {Raw{Raw::Directory{"a\\b", "p", "n"}}, false},
        {Raw{Raw::Directory{"lib//x", "p", "n"}}, false},    {Raw{Raw::KparPath{"dist/lib.kpar", "p", "n"}}, true},
        {Raw{Raw::KparPath{"../lib.kpar", "p", "n"}}, true}, {Raw{Raw::KparPath{"dist/", "p", "n"}}, false},
    };
    for (const auto& [usage, accepted] : cases) {
        auto checked = usage_from_raw(usage);
        EXPECT_EQ(checked.has_value(), accepted) << display_usage(usage);
        if (accepted) {
            // Accepted paths come back unchanged, with `../lib/` keeping its final slash.
            EXPECT_EQ(usage_to_raw(*checked), usage);
        } else {
            EXPECT_EQ(checked.error().message(), "path usage for `p`/`n` references an invalid path");
        }
    }
}

// The raw form prints the path as written. The checked form joins it to the base, or says that the
// base is unknown.
TEST(UsageDisplay, PathFormsWithAndWithoutBase) {
    const Raw kpar{Raw::KparPath{"dist/lib.kpar", "Acme", "Lib"}};
    EXPECT_EQ(display_usage(kpar), "`Acme/Lib` in `dist/lib.kpar`");
    const Checked checked = usage_from_raw(kpar).value();
    EXPECT_EQ(display_usage(checked, std::nullopt), "`Acme/Lib` from `dist/lib.kpar` (base path unknown)");
    EXPECT_EQ(display_usage(checked, "/work/proj"), "`Acme/Lib` from `/work/proj/dist/lib.kpar`");
    // A relative base is made absolute first. The leading part depends on where the test runs, so
    // only the start and the end are compared.
    const std::string relative = display_usage(checked, "proj");
    EXPECT_TRUE(relative.starts_with("`Acme/Lib` from `/")) << relative;
    EXPECT_TRUE(relative.ends_with("/proj/dist/lib.kpar`")) << relative;
    EXPECT_EQ(display_usage(Raw{Raw::Directory{"../x", "P", "N"}}), "`P/N` from `../x`");
}

} // namespace
} // namespace bundra::model
