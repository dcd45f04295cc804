/*
 * Resolves usages through a `FileResolver` and compares each outcome as a list of strings: the
 * answer's own text, then one line per candidate in the order they come out. `resolution_texts`
 * builds that list for one usage, and `expect_resolutions` runs a table of usages against one
 * resolver. The fixture puts real directories, files and symbolic links on disk, because path
 * usages and allowed directories are settled by canonicalizing paths that must exist. An answer
 * that declines a usage is a value and prints its kind, while a failed resolution prints as
 * "error: ", so the tables keep the two apart.
 */
#include "core/resolve/file_resolver.hpp"

#include "scripted_resolver.hpp"
#include "usage_fixtures.hpp"

#include "tests/unit/core_project/project_test_support.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/url/url.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using namespace resolve_test;
using project::LocalProject;
using project_test::write_file;
using project_test::write_project;

// "src " or "kpar ", the path, and " as publisher/name" when the project must declare them.
std::string candidate_text(const LocalProject& project) {
    if (const auto* src = std::get_if<LocalProject::LocalSrc>(&project.kind())) {
        std::string text = "src " + src->project.project_path;
        // The name decides whether the suffix appears; a name without a publisher would print as "
        // as /demo".
        if (src->project.expected_name)
            text += " as " + src->project.expected_publisher->value_or("") + "/" + *src->project.expected_name;
        return text;
    }
    // `std::get` throws on any other alternative, so a new kind of project fails the test instead
    // of printing as an archive.
    const auto& kpar = std::get<LocalProject::LocalKpar>(project.kind()).project;
    std::string text = "kpar " + kpar.archive_path;
    if (kpar.expected_name) text += " as " + kpar.expected_publisher.value_or("") + "/" + *kpar.expected_name;
    return text;
}

// The answer's text, then each candidate's; or "error: " and the failure's chain.
std::vector<std::string> resolution_texts(const FileResolver& resolver, const ResolvableUsage& usage) {
    auto answer = resolver.resolve(usage);
    if (!answer) return {"error: " + platform::format_error_chain(answer.error())};
    std::vector<std::string> texts{answer_text(*answer)};
    // `candidates()` is null for an answer that carries none, which leaves the list with the
    // answer's text alone.
    if (auto* candidates = answer->candidates()) {
        for (const auto& project : drain_candidates(*candidates))
            texts.push_back(candidate_text(project));
    }
    return texts;
}

struct ResolutionCase {
    ResolvableUsage usage;
    std::vector<std::string> texts;
};

// `EXPECT_EQ` lets the remaining rows run after a mismatch, and the displayed usage tells which
// row failed.
void expect_resolutions(const FileResolver& resolver, const std::vector<ResolutionCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(resolution_texts(resolver, c.usage), c.texts) << c.usage.display();
}

class FileResolverTest : public ::testing::Test {
protected:
    // Declared first because the paths below are initialized from it in declaration order.
    platform::fs::TempDir tmp = platform::fs::TempDir::create().value();
    // Expected texts contain canonical paths, so the root is canonicalized too; otherwise a
    // temporary directory reached through a link would make them differ.
    std::string root = platform::fs::fs_canonicalize(tmp.path()).value();
    std::string app = platform::fs::join(root, "app");
    std::string lib = platform::fs::join(root, "lib");
    std::string allowed = platform::fs::join(root, "allowed");

    void SetUp() override {
        write_project(app);
        write_project(lib);
        write_project(platform::fs::join(allowed, "inside"));
        write_file(root, "plain.txt", "text");
        write_file(root, "demo.kpar", "not yet an archive");
        // The links come after `inside` is written, since that is what brings `allowed` into
        // being. This one points out of `allowed`, whereas `alias` has a relative target, read
        // from the link's own directory, and stays within it.
        std::filesystem::create_symlink(lib, platform::fs::join(allowed, "link"));
        std::filesystem::create_symlink("inside", platform::fs::join(allowed, "alias"));
    }
};

TEST_F(FileResolverTest, ResolvesFileIrisToASourceDirectoryThenAnArchive) {
    const FileResolver resolver;
    // `%20` decodes to a space, which a host may not contain, so parsing fails on the host and not
    // on the path.
    const std::string invalid_host_iri = "file://ex%20ample/x";
    const std::string parse_failure = platform::url::Url::parse(invalid_host_iri).error().message();
    // The scheme matches in any case, `localhost` counts as no host, and a version constraint
    // changes nothing. Another scheme is declined as unsupported, but a `file:` URL that gives no
    // usable path is an error. `%20` becomes a space in the path; `%FF` is not UTF-8 and shows as
    // the replacement character. That literal is split before `b` because a hex escape would
    // otherwise swallow the letter as another digit.
    expect_resolutions(
        resolver,
        {
            {iri_usage("file://" + lib), {"Resolved", "src " + lib, "kpar " + lib}},
            {iri_usage("FILE://" + lib, "1.0"), {"Resolved", "src " + lib, "kpar " + lib}},
            {iri_usage("file://localhost" + lib), {"Resolved", "src " + lib, "kpar " + lib}},
            // A plain file and a path that does not exist are still offered: reading decides.
            {iri_usage("file://" + root + "/plain.txt"),
             {"Resolved", "src " + root + "/plain.txt", "kpar " + root + "/plain.txt"}},
            {iri_usage("file://" + root + "/none"), {"Resolved", "src " + root + "/none", "kpar " + root + "/none"}},
            {iri_usage("file://" + root + "/sp%20ace"),
             {"Resolved", "src " + root + "/sp ace", "kpar " + root + "/sp ace"}},
            {iri_usage("https://example.org/demo/"), {"UnsupportedUsageType: resource is not a file URL"}},
            {iri_usage("urn:kpar:demo"), {"UnsupportedUsageType: resource is not a file URL"}},
            {iri_usage("file://elsewhere" + lib), {"error: failed to extract path from file URL"}},
            {iri_usage("file:///w/a%FFb"),
             {"error: failed to encode path `/w/a\xEF\xBF\xBD"
              "b` in UTF-8"}},
            {iri_usage(invalid_host_iri),
             {"error: IRI `" + invalid_host_iri + "` is not a valid URL: " + parse_failure}},
            {unknown_usage(), {"UnsupportedUsageType: unrecognized usage with `mystery`"}},
        });
}

TEST_F(FileResolverTest, ResolvesPathUsagesAgainstTheDeclaringProjectsDirectory) {
    const FileResolver resolver;
    // A path usage yields one candidate, of the kind the usage names, carrying the declared
    // publisher and name. The path is joined to the base directory and canonicalized, so
    // `./../allowed/link/` from `app` comes out as `lib`. A missing target is a NotFound answer,
    // while other canonicalization failures, such as a file used as a directory, are errors.
    expect_resolutions(
        resolver,
        {
            {dir_usage("../lib", "acme", "demo", app), {"Resolved", "src " + lib + " as acme/demo"}},
            {dir_usage("./../allowed/link/", "acme", "other", app), {"Resolved", "src " + lib + " as acme/other"}},
            {kpar_usage("../demo.kpar", "acme", "demo", app), {"Resolved", "kpar " + root + "/demo.kpar as acme/demo"}},
            // The joined path, not a canonical one, is named.
            {dir_usage("../none", "acme", "demo", app), {"NotFound: path `" + app + "/../none` does not exist"}},
            {dir_usage("../lib", "acme", "demo"),
             {"Unresolvable: cannot resolve relative path usage without a base path"}},
            {kpar_usage("../demo.kpar", "acme", "demo"),
             {"Unresolvable: cannot resolve relative path usage without a base path"}},
            {dir_usage("../plain.txt/lib", "acme", "demo", app),
             {"error: failed to canonicalize path\n  `" + app +
              "/../plain.txt/lib`:\n  Not a directory (os error 20)"}},
        });

    // The expectations hold when the candidate is read.
    auto other = resolver.resolve(dir_usage("../lib", "acme", "other", app));
    // `lib` resolves under the wrong name without complaint; the mismatch shows up on reading.
    // `other` stays in a variable because `candidates()` points into the answer.
    auto mismatch = other->candidates()->next()->read_project();
    ASSERT_FALSE(mismatch.has_value());
    // The same expectations set by hand on a plain source project supply the reference message.
    auto expecting = project::LocalSrcProject::at(lib);
    expecting.expected_name = "other";
    expecting.expected_publisher = std::optional<std::string>("acme");
    EXPECT_EQ(mismatch.error().message(), expecting.read_project().error().message());
}

// Canonical forms are compared, so a link inside an allowed directory cannot lead out of it.
TEST_F(FileResolverTest, AllowedDirectoriesConfineEveryPath) {
    const std::string other = platform::fs::join(root, "app");
    const FileResolver resolver{std::vector<std::string>{allowed, other}};
    const std::string refusal = "is not inside in any of the allowed directories\n" + allowed + "; " + other;
    // The `.` row shows that an allowed directory counts as inside itself. A refused path usage is
    // named by its canonical form, `lib`, but a refused `file:` URL by the path it gave,
    // `allowed/link`. With directories to check, a missing `file:` path becomes an error, because
    // it has no canonical form to compare; without them it is still offered.
    expect_resolutions(
        resolver,
        {
            {dir_usage("inside", "acme", "demo", allowed), {"Resolved", "src " + allowed + "/inside as acme/demo"}},
            {dir_usage(".", "acme", "demo", allowed), {"Resolved", "src " + allowed + " as acme/demo"}},
            {dir_usage("link", "acme", "demo", allowed),
             {"Unresolvable: refusing to resolve path `" + lib + "`, " + refusal}},
            {dir_usage("../lib", "acme", "demo", app),
             {"Unresolvable: refusing to resolve path `" + lib + "`, " + refusal}},
            // A `file:` path passes on as given once its canonical form is inside.
            {iri_usage("file://" + allowed + "/alias"),
             {"Resolved", "src " + allowed + "/alias", "kpar " + allowed + "/alias"}},
            {iri_usage("file://" + allowed + "/link"),
             {"Unresolvable: refusing to resolve path `" + allowed + "/link`, " + refusal}},
            {iri_usage("file://" + allowed + "/none"),
             {"error: failed to canonicalize path\n  `" + allowed +
              "/none`:\n  No such file or directory (os error 2)"}},
        });
}

} // namespace
} // namespace bundra::resolve
