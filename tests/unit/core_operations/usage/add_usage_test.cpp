/*
 * Checks what adding a usage does to a real `.project.json`: a test writes the file, makes the
 * call and compares the complete resulting text, so member order, spacing and unknown members
 * count as much as the new usage. The boolean a successful add returns tells whether the file
 * changed, and the captured log shows which merge rule was applied. A capture has to exist before
 * the call it observes. The last test drives `ProjectUsagesEdit` directly, because it has to act
 * between the read and the write.
 */
#include "core/operations/usage/add_usage.hpp"
#include "core/operations/usage/project_usages_edit.hpp"

#include "tests/unit/core_operations/usage/usage_edit_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace usage_edit_test;
using platform::log::Level;

// Log assertions select records by level and by this target. A warning logged under another target
// would be missing from the list, and the exact comparisons below would fail.
constexpr std::string_view add_target = "bundra_core::commands::add";

// Adds nothing to the fixture it derives from; it gives these tests a suite name of their own.
// GoogleTest builds a new fixture for each test, so no test sees the project file another one
// wrote.
class AddUsage : public ProjectDir {};

// A new usage is normalised and appended; the other usages, their unknown members and the
// project's unknown members stay as they were.
TEST_F(AddUsage, AppendsInNormalisedFormKeepingUnknownMembers) {
    // The trailing `true` goes to the element that ends the list. Here that is `lib`; in the
    // expected text below `lib` loses it and the appended usage takes it.
    write_info(
        info_with_usages(usage_element({R"("resource": "urn:x:a")", R"("note": "kept")"}) +
                         usage_element({R"("dir": "../lib")", R"("publisher": "acme")", R"("name": "lib")"}, true)));
    CapturedLog log;
    const auto added = add_usage(project, resource("urn:x:new", "1.2"));
    ASSERT_TRUE(added.has_value()) << added.error().message();
    // True stands for a changed file, not merely for success: an add that finds nothing to change
    // succeeds with false.
    EXPECT_TRUE(*added);
    EXPECT_EQ(info(),
              info_with_usages(usage_element({R"("resource": "urn:x:a")", R"("note": "kept")"}) +
                               usage_element({R"("dir": "../lib")", R"("publisher": "acme")", R"("name": "lib")"}) +
                               usage_element({R"("resource": "urn:x:new")", R"("versionConstraint": "^1.2")"}, true)));
    // The message quotes the constraint as the caller gave it, `1.2`, while the file stores the
    // normalised `^1.2`.
    EXPECT_EQ(log.messages(Level::Info, add_target),
              std::vector<std::string>{"      Adding usage: IRI `urn:x:new` (1.2)"});
    EXPECT_TRUE(log.messages(Level::Warn, add_target).empty());
}

// A project without usages gets the list after its other members.
TEST_F(AddUsage, StartsTheListWhenThereIsNone) {
    write_info(R"({"name": "app", "version": "1.0.0"})");
    ASSERT_TRUE(add_usage(project, directory("../lib", "acme", "lib")).value());
    // The input was a single line, yet the result is indented by two spaces and ends in a newline:
    // a write lays out the whole file again, not just the part that changed.
    EXPECT_EQ(info(), "{\n  \"name\": \"app\",\n  \"version\": \"1.0.0\",\n  \"usage\": [\n    {\n      \"dir\": "
                      "\"../lib\",\n      \"publisher\": \"acme\",\n      \"name\": \"lib\"\n    }\n  ]\n}\n");
}

// The first resource usage with the same text decides by the two constraints.
TEST_F(AddUsage, MergesIntoTheResourceAlreadyThere) {
    struct Case {
        std::optional<std::string> existing;
        std::optional<std::string> added;
        std::optional<std::string> stored; // after the call; the file is untouched when nothing changed
        // Expected return value of the call, which also selects the file comparison made at the
        // end of the loop.
        bool written;
        std::string warning;
    };
    // The rows cover both sides without a constraint, one side with it (each way round), two
    // different constraints and two equal ones. Different constraints are joined, not replaced:
    // `^1.0` in the file and `1.2` added give `^1.0, ^1.2`. Adding no constraint leaves an
    // existing one alone.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, false,
         "ignoring usage `urn:x:a`,\n         since it is already present"},
        {"^1.0", std::nullopt, "^1.0", false,
         "ignoring usage `urn:x:a`\n         without a version constraint, since it is already present with\n"
         "         version constraint `^1.0`"},
        {std::nullopt, "1.2", "^1.2", true,
         "usage `urn:x:a` is already present,\n         but without a version constraint; version constraint\n"
         "         `^1.2` will be added to it"},
        {"^1.0", "1.2", "^1.0, ^1.2", true,
         "usage `urn:x:a` is already present, but with version\n         constraint `^1.0`; new version constraint\n"
         "         `^1.2` will be added to the existing ones; this may\n         result in failed version resolution "
         "or conflicting symbol errors"},
        {"^1.2", "^1.2", "^1.2", false,
         "ignoring usage `urn:x:a` with version constraint\n         `^1.2`, since it is already present with "
         "identical version constraint"},
    };
    // The constraint keeps its place, or goes last when it is new to the usage.
    const auto first = [](const std::optional<std::string>& constraint) {
        // With `note` ahead of the constraint, one layout serves both outcomes: a constraint new
        // to the usage lands after `note`, and a changed one stays in that same place.
        if (!constraint) return usage_element({R"("resource": "urn:x:a")", R"("note": 1)"});
        const std::string member = fmt::format(R"("versionConstraint": "{}")", *constraint);
        return usage_element({R"("resource": "urn:x:a")", R"("note": 1)", member});
    };
    // A second usage of the same text is never looked at.
    const std::string second = usage_element({R"("resource": "urn:x:a")", R"("second": true)"}, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // The second usage has the same text but no constraint. Were it merged into as well,
        // adding `1.2` would give it a `versionConstraint`, and the comparison of the file would
        // fail.
        const std::string before = info_with_usages(first(c.existing) + second);
        write_info(before);
        CapturedLog log;
        const auto added = add_usage(project, resource("urn:x:a", c.added));
        ASSERT_TRUE(added.has_value()) << added.error().message();
        EXPECT_EQ(*added, c.written);
        EXPECT_EQ(log.messages(Level::Warn, add_target), std::vector<std::string>{c.warning});
        // `stored` is read just for the rows that write. In the others it repeats `existing`, and
        // the file has to equal the text it started with.
        if (!c.written) {
            EXPECT_EQ(info(), before);
            continue;
        }
        EXPECT_EQ(info(), info_with_usages(first(c.stored) + second));
    }
}

// A path usage of the same form replaces the location of the one with its publisher and name,
// or else the publisher and name of the one at its location; other forms are not looked at.
TEST_F(AddUsage, MergesIntoThePathUsageAlreadyThere) {
    struct Case {
        Usage added;
        std::string after; // the first usage's members once changed
        std::string warning;
    };
    // This usage and the directory usage below share publisher and name and differ in form. Each
    // also carries a null `extra` member, which has to survive when the usage is changed.
    const std::string kpar = usage_element(
        {R"("kparPath": "dist/units.kpar")", R"("publisher": "acme")", R"("name": "units")", R"("extra": null)"});
    const std::string dir =
        usage_element({R"("dir": "../units")", R"("publisher": "acme")", R"("name": "units")", R"("extra": null)"});
    const std::string other =
        usage_element({R"("dir": "../other")", R"("publisher": "acme")", R"("name": "other")"}, true);
    // The first row matches by publisher and name, so the location changes from `../units` to
    // `../moved`. The second finds no directory usage called `beta`/`gadgets` and falls back to
    // the location `../units`, where it changes publisher and name.
    const std::vector<Case> cases = {
        {directory("../moved", "acme", "units"),
         usage_element({R"("dir": "../moved")", R"("publisher": "acme")", R"("name": "units")", R"("extra": null)"}),
         "usage `acme`/`units` is already present;\n         it will be updated to point to `../moved`"},
        {directory("../units", "beta", "gadgets"),
         usage_element({R"("dir": "../units")", R"("publisher": "beta")", R"("name": "gadgets")", R"("extra": null)"}),
         "existing usage `acme`/`units` already points to path\n                     `../units`; existing usage will "
         "be overwritten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // The KPAR usage comes first and also names `acme`/`units`, so a search that ignored the
        // form would change the wrong element. Its presence does not get the add refused either,
        // since there is a directory usage to merge into.
        write_info(info_with_usages(kpar + dir + other));
        CapturedLog log;
        const auto added = add_usage(project, c.added);
        ASSERT_TRUE(added.has_value()) << added.error().message();
        EXPECT_TRUE(*added);
        EXPECT_EQ(info(), info_with_usages(kpar + c.after + other));
        EXPECT_EQ(log.messages(Level::Warn, add_target), std::vector<std::string>{c.warning});
    }

    // The order is reversed for the KPAR case, so that the usage of the other form is again the
    // one met first. The match is by location, and the warning says `file` where the directory
    // case says `path`.
    write_info(info_with_usages(dir + kpar + other));
    CapturedLog log;
    ASSERT_TRUE(add_usage(project, kpar_path("dist/units.kpar", "beta", "gadgets")).value());
    EXPECT_EQ(log.messages(Level::Warn, add_target),
              std::vector<std::string>{"existing usage `acme`/`units` already points to file\n                     "
                                       "`dist/units.kpar`; existing usage will be overwritten"});
    EXPECT_EQ(info(), info_with_usages(dir +
                                       usage_element({R"("kparPath": "dist/units.kpar")", R"("publisher": "beta")",
                                                      R"("name": "gadgets")", R"("extra": null)"}) +
                                       other));
}

// A usage of another form naming the same project is refused and the file kept.
TEST_F(AddUsage, RefusesAnIdentifierDeclaredInAnotherForm) {
    struct Case {
        std::string existing;
        Usage added;
        std::string message;
    };
    // A path usage has no identifier member; its publisher and name stand for one. `acme` and
    // `widgets` therefore collide with the resource `pkg:bundra/acme/widgets`. The last row shows
    // that two path usages collide too when one is a directory and the other a KPAR.
    const std::vector<Case> cases = {
        {usage_element({R"("kparPath": "w.kpar")", R"("publisher": "acme")", R"("name": "widgets")"}, true),
         resource("pkg:bundra/acme/widgets"),
         "`pkg:bundra/acme/widgets` is already declared as a KPAR path usage;\nremove it before adding it as a "
         "resource usage"},
        {usage_element({R"("resource": "pkg:bundra/acme/widgets")"}, true), directory("../w", "acme", "widgets"),
         "`pkg:bundra/acme/widgets` is already declared as a resource usage;\nremove it before adding it as a "
         "directory usage"},
        {usage_element({R"("dir": "../w")", R"("publisher": "acme")", R"("name": "widgets")"}, true),
         kpar_path("w.kpar", "acme", "widgets"),
         "`pkg:bundra/acme/widgets` is already declared as a directory usage;\nremove it before adding it as a KPAR "
         "path usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        write_info(info_with_usages(c.existing));
        const auto added = add_usage(project, c.added);
        ASSERT_FALSE(added.has_value());
        EXPECT_TRUE(std::holds_alternative<operations::AddError::DuplicateIdentifier>(added.error().variant()));
        EXPECT_EQ(platform::format_error_chain(added.error()), c.message);
        EXPECT_EQ(info(), info_with_usages(c.existing));
    }
}

// One result variable is reused for three failures, and the file left by one step is the starting
// point of the next.
TEST_F(AddUsage, FailuresChangeNothing) {
    // No `.project.json`: nothing is created.
    auto added = add_usage(project, resource("urn:x:a"));
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(platform::format_error_chain(added.error()),
              "missing project information: project is missing the interchange project information");
    EXPECT_FALSE(std::filesystem::exists(work / ".project.json"));

    // A usage that does not check is refused before anything is read or logged.
    write_info("not json");
    {
        CapturedLog log;
        // The file already holds text that does not parse. Getting a validation error here, and
        // not a project error, shows that the usage is checked before the file is read.
        added = add_usage(project, directory("/abs/lib", "acme", "lib"));
        ASSERT_FALSE(added.has_value());
        EXPECT_TRUE(std::holds_alternative<operations::AddError::Validation>(added.error().variant()));
        EXPECT_TRUE(log.entries().empty());
    }

    // A file that is no project information.
    added = add_usage(project, resource("urn:x:a"));
    ASSERT_FALSE(added.has_value());
    EXPECT_TRUE(std::holds_alternative<operations::AddError::Project>(added.error().variant()));
    // Just the start of the chain is compared; the parser detail after the colon is left open.
    EXPECT_TRUE(platform::format_error_chain(added.error())
                    .starts_with("project deserialization error: failed to deserialize `.project.json`: "))
        << platform::format_error_chain(added.error());
    EXPECT_EQ(info(), "not json");
}

// The array form carries no members of its own; it comes back in the object form.
TEST_F(AddUsage, TheArrayFormIsWrittenAsAnObject) {
    // Members are told apart by position here: the version is the fourth entry, after a null. The
    // nulls and empty lists do not turn into members of the object written below.
    write_info(R"(["app", "acme", null, "1.0.0", null, [], null, [], []])");
    ASSERT_TRUE(add_usage(project, resource("urn:x:a")).value());
    EXPECT_EQ(info(), "{\n  \"name\": \"app\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0.0\",\n  \"usage\": "
                      "[\n    {\n      \"resource\": \"urn:x:a\"\n    }\n  ]\n}\n");
}

// The file is replaced, not rewritten in place: a link to it stays a link.
TEST_F(AddUsage, KeepsALinkedFileALink) {
    write_file(work.path(), "real/info.json", info_with_usages(""));
    std::filesystem::create_symlink(work / "real/info.json", work / ".project.json");
    ASSERT_TRUE(add_usage(project, resource("urn:x:a")).value());
    // Renaming a new file onto the link's own path would have left a regular file here. The link
    // survives because the replacement happens at the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(work / ".project.json"));
    EXPECT_EQ(read_file(work / "real/info.json"),
              "{\n  \"name\": \"app\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0.0\",\n  \"x-tool\": {\n"
              "    \"keep\": [\n      1,\n      true\n    ]\n  },\n  \"usage\": [\n    {\n      \"resource\": "
              "\"urn:x:a\"\n    }\n  ]\n}\n");
}

// A write that fails (here: the linked file's directory went away after the read) is reported
// as the project writer reports it.
TEST_F(AddUsage, AFailedWriteIsASerializationError) {
    write_file(work.path(), "real/info.json", info_with_usages(""));
    std::filesystem::create_symlink(work / "real/info.json", work / ".project.json");
    // `add_usage` reads and writes in one call, leaving no moment to remove the directory, so the
    // edit is opened by hand. `value()` rules out an error, but the result can still be empty,
    // hence the check before it is dereferenced.
    auto edit = ProjectUsagesEdit::open(project.project_path).value();
    ASSERT_TRUE(edit);
    // The link itself stays but now points nowhere, so the write has no directory to put the new
    // file in.
    std::filesystem::remove_all(work / "real");
    auto written = edit->write();
    ASSERT_FALSE(written);
    // The error names the path of the link inside the project, not the file behind it.
    const std::string path = work / ".project.json";
    EXPECT_TRUE(platform::format_error_chain(written.error())
                    .starts_with("project serialization error: failed to serialize and write project info to `" + path +
                                 "`: failed to write file"))
        << platform::format_error_chain(written.error());
}

} // namespace
} // namespace bundra::operations
