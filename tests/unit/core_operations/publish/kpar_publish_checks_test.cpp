/*
 * Runs `validate_kpar_for_publish` on archives written to disk and pins down what it returns, what
 * it warns about and what it refuses, mostly as exact text. Most tests start from
 * `publishable_project()`, spoil it, write it as a `.kpar` and look at the result or the error.
 * The stage of the change matters: an edit to the project must come before `members()` turns it
 * into archive entries, while an edit to the entries or to the finished bytes leaves the project
 * as it was. Warnings are read from a capturing logger shared through the fixture.
 */
#include "tests/support/release_files.hpp"
#include "tests/unit/core_operations/kpar_fixture.hpp"

#include "core/operations/publish/validate_kpar_for_publish.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/support/zip_header_patch.hpp"

#include <fmt/format.h>

#include <functional>

namespace bundra::operations {
namespace {

using operations_test::KparProject;
using operations_test::read_file;
using operations_test::sha256_of;
using operations_test::ZipMember;
using model::InterchangeProjectUsageRaw;
using platform::zip::Method;

// Accepted as a usage when it has no version constraint; the same resource with one is refused.
// The eight digits before the file name are the release, which the cases below replace with
// malformed ones.
constexpr std::string_view kSysmlLibrary = "https://www.omg.org/spec/SysML/20250201/Systems-Library.kpar";

// State shared by the tests: a directory for the archives, a temporary directory whose leftovers
// are counted, and a logger that records the checks' messages. The order of the members matters,
// since they are built from top to bottom and `log_scope` reads `logger`.
class PublishChecksTest : public ::testing::Test {
protected:
    // Holds the archives under test, apart from `tmp`, so they don't count as leftovers of a
    // check.
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    // Tests compare `leftovers()` with 0 after validating, on success and after refusals, so a
    // check that leaves temporary files behind fails them.
    project_test::ScopedTmpdir tmp;
    std::shared_ptr<platform::log::CaptureLogger> logger = std::make_shared<platform::log::CaptureLogger>();
    // Must stay below `logger`: its initializer takes that pointer, which would not be set yet if
    // the two were swapped. Trace level lets everything through, and `warnings()` picks out what
    // it needs.
    platform::log::ScopedLoggerForTesting log_scope{logger, platform::log::LevelFilter::Trace};

    // The projects are built from library sources such as `ScalarValues.kerml`. GoogleTest doesn't
    // run the test body after a skip in SetUp, whereas a skip in a helper would only leave that
    // helper.
    void SetUp() override { QUARVE_SKIP_WITHOUT_RELEASE_FILES(); }

    // Returns the full path, which some expected messages quote. With the default name, each call
    // in a test gives the same path, so an archive has to be checked before the next one is
    // written.
    std::string write(const std::vector<ZipMember>& members, std::string name = "project.kpar") {
        const std::string path = platform::fs::join(work.path(), name);
        operations_test::write_kpar(path, members);
        return path;
    }

    // Reads whichever logger the `logger` member points to now, so a test that replaces it sees
    // only the later warnings. The messages keep the order in which they were logged, and callers
    // rely on that.
    std::vector<std::string> warnings() const {
        std::vector<std::string> found;
        for (const auto& entry : logger->entries()) {
            if (entry.level == platform::log::Level::Warn) found.push_back(entry.message);
        }
        return found;
    }
};

// The accepted case: normalized names, upload metadata and archive bytes are all compared, and
// neither a warning nor a temporary file may remain.
TEST_F(PublishChecksTest, APublishableArchiveGivesWhatItsUploadSends) {
    KparProject project = operations_test::publishable_project();
    // One usage of each kind a published project may have: a standard library by direct address,
    // without a constraint, and below it an index package with one.
    project.info.usage.push_back(
        InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{std::string(kSysmlLibrary)}});
    project.info.usage.push_back(
        InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{"pkg:bundra/acme/widgets", "^2.1"}});
    // Checksums are compared without regard to case; empty Stored directories are allowed.
    auto& collections = *project.meta.checksum->find("Collections.kerml");
    // Only the digest in the metadata changes to capitals, not the file, so the archive passes
    // only if case is ignored. The inner cast is needed because `std::toupper` is undefined for
    // negative `char` values.
    for (char& c : collections.value)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Modes are octal, as the leading zero says: 04 marks a directory and 0755 its permissions.
    // The execute bits are fine here, while a file with mode 0100755 is refused below.
    project.files.push_back({"docs/", "", Method::Stored, 040755});
    const std::string path = write(project.members());

    auto checked = validate_kpar_for_publish(path);
    ASSERT_TRUE(checked.has_value()) << platform::format_error_chain(checked.error());
    // The digest expected in the metadata is that of the whole archive file, so the bytes are read
    // back from disk and not taken from the project.
    const std::string bytes = read_file(path);
    EXPECT_EQ(checked->normalized_publisher, "acme-corp");
    EXPECT_EQ(checked->normalized_name, "kernel-data-type-library");
    EXPECT_EQ(checked->version, "1.0.0");
    // Compared as text, so the order of the keys and the lack of spaces count too. Doubled braces
    // are how fmt writes a single one.
    EXPECT_EQ(checked->metadata_json,
              fmt::format(R"({{"normalized_publisher":"acme-corp","normalized_name":"kernel-data-type-library",)"
                          R"("version":"1.0.0","license":"MIT","kpar_sha256_digest":"{}"}})",
                          sha256_of(bytes)));
    // An ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(checked->kpar_bytes, nullptr);
    // The result carries the very bytes that were checked, so they agree with the digest in
    // `metadata_json`.
    EXPECT_EQ(*checked->kpar_bytes, bytes);
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(tmp.leftovers(), 0u);
}

// These findings must not stop a publish: validation succeeds both times and the warnings are
// compared.
TEST_F(PublishChecksTest, MissingExtrasAndUnlistedSymbolsOnlyWarn) {
    KparProject project = operations_test::publishable_project();
    // Removes the readme and the changelog in one go; licence texts end in `.txt` and stay, as a
    // missing one would be refused.
    std::erase_if(project.files, [](const ZipMember& m) { return m.name.ends_with(".md"); });
    // The index is rebuilt with two symbols. `VectorValues.kerml` keeps its checksum, so it is
    // still a source of the project, and it is the one file whose symbol goes unmentioned.
    project.meta.index = {};
    project.meta.index.insert_or_assign("Collections", "Collections.kerml");
    project.meta.index.insert_or_assign("ScalarValues", "ScalarValues.kerml");
    ASSERT_TRUE(validate_kpar_for_publish(write(project.members())).has_value());
    // The whole list is compared, so the order is fixed as well: symbols, then readme, then
    // changelog. The runs of spaces inside the texts are part of them.
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "project file `VectorValues.kerml` exports symbols [\"VectorValues\"],\n"
                              "         but they are not mentioned in `.meta.json`; this is valid,\n"
                              "         but likely to be an error",
                              "KPAR does not contain a readme file README.md; it is\n"
                              "                     recommended to provide it to serve as introduction to users",
                              "KPAR does not contain a changelog file CHANGELOG.md;\n"
                              "         it is recommended to provide it to inform users of\n"
                              "         the changes between versions",
                          }));

    // A fresh logger drops the three warnings above. Assigning the member isn't enough, because
    // `log_scope` was set up with the old one, hence the second scope on the next line.
    logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting again{logger, platform::log::LevelFilter::Trace};
    project.meta.index = {};
    ASSERT_TRUE(validate_kpar_for_publish(write(project.members())).has_value());
    // Only the first warning is compared; the readme and changelog are still missing here.
    EXPECT_EQ(warnings().front(), "project doesn't list any symbols as exported (empty `index`\n"
                                  "                     field in `.meta.json`);\n"
                                  "         it's unlikely to be useful if no symbols are exported\n"
                                  "         (did you forget to include source files?)");
}

// One way to spoil a publishable project and the text it must be refused with. `change` edits the
// project before its entries are made, so the written project files show it; `change_members`
// edits the entries afterwards, so the archive can disagree with its own metadata.
struct Refusal {
    std::string name;
    // May be empty, written `{}` in the table; the loop tests it first, because calling an empty
    // `std::function` throws.
    std::function<void(KparProject&)> change;
    std::string message; // "{kpar}" stands for the archive path
    // The default lets cases that only change the project leave this field out.
    std::function<void(std::vector<ZipMember>&)> change_members{};
};

// Replaces the whole usage list, so the given resource is the only usage a check can object to.
// Without a constraint the usage has none, which differs from an empty one.
void set_resource(KparProject& p, std::string iri, std::optional<std::string> constraint = std::nullopt) {
    p.info.usage = {
        InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{std::move(iri), std::move(constraint)}}};
}

// Adds a file together with its correct digest, so that a refusal comes from its name, content or
// size and not from a missing or wrong checksum. The project must already have a `checksum` table,
// as it is dereferenced. The index isn't touched.
void add_source(KparProject& p, std::string name, std::string bytes) {
    // Has to come before the next line, which moves `name` and `bytes` away.
    p.meta.checksum->insert_or_assign(name, {sha256_of(bytes), "SHA256"});
    p.files.push_back({std::move(name), std::move(bytes)});
}

// The name must be in the list: the search result is dereferenced without a test. The reference
// points into the vector, so it is good only until an entry is added or removed.
ZipMember& member(std::vector<ZipMember>& members, std::string_view name) {
    return *std::find_if(members.begin(), members.end(), [&](const ZipMember& m) { return m.name == name; });
}

// A release directory and a file name are appended to this. For `20251301/Systems-Library.kpar`
// the refusal quotes `20251301`; with the file name alone the quoted release is empty.
const std::string kStd = "https://www.omg.org/spec/SysML/";

TEST_F(PublishChecksTest, EachFaultIsRefusedWithItsOwnText) {
    // The table is built inside the test, after SetUp, and that matters: the wrong digest case
    // reads a library file while its expected text is put together.
    const Refusal cases[] = {
        // The archive's layout and entries.
        {"project in a folder",
         {},
         "archive `{kpar}` does not contain a project at its root,\nthe project is at `proj` "
         "within the archive;\nproject must be at the root of the archive for publishing",
         [](auto& ms) {
             // Every entry moves, `.project.json` included, so the archive still holds a whole
             // project, only not at its root.
             for (auto& m : ms)
                 m.name = "proj/" + m.name;
         }},
        {"stored file",
         {},
         "archive contains a file `README.md` which uses unsupported\nStored compression; published "
         "archives currently must use DEFLATE\ncompression for all files",
         [](auto& ms) { member(ms, "README.md").method = Method::Stored; }},
        {"compressed directory",
         {},
         "archive is corrupt: directory entry for `docs/`\n        is marked as compressed "
         "with Deflated, but directory entries\ndo not have any content to compress",
         [](auto& ms) {
             // Differs from the directory accepted in the first test only in its method, Deflated
             // in place of Stored.
             ms.push_back({"docs/", "", Method::Deflated, 040755});
         }},
        {"executable",
         {},
         "archive contains a file with executable permissions `Collections.kerml`;\n        archive "
         "containing executable files cannot be published for security reasons",
         [](auto& ms) { member(ms, "Collections.kerml").mode = 0100755; }},
        // A link is refused before its compression is looked at.
        {"symbolic link",
         {},
         "archive contains a symbolic link `README.md`; symbolic links\n        are forbidden for "
         "security reasons",
         [](auto& ms) {
             // 012 is the file type of a symbolic link and 0777 its permissions. These include
             // execute, yet the text expected is the one about links.
             member(ms, "README.md").mode = 0120777;
             member(ms, "README.md").method = Method::Stored;
         }},
        {"climbing path",
         {},
         "archive contains an item with an invalid path",
         [](auto& ms) {
             // One step down and two up ends above the root of the archive, although the path
             // starts with an ordinary folder.
             ms.push_back({"docs/../../x.txt", "x"});
         }},
        {"absolute path",
         {},
         "archive contains an item with an invalid path",
         [](auto& ms) {
             ms.push_back({"/x.txt", "x"});
         }},
        {"unlisted file",
         {},
         "archive contains unexpected file `notes.txt`,\nwhich is not mentioned in project metadata "
         "and is not an expected\nlicense/readme/changelog file; remove this file from the archive",
         [](auto& ms) {
             // Goes in as an entry only, so the metadata has no checksum for it; `add_source`
             // would have listed it.
             ms.push_back({"notes.txt", "x"});
         }},
        {"licence text nobody names",
         {},
         "archive contains unexpected file `LICENSES/GPL-3.0-only.txt`,\nwhich is not "
         "mentioned in project metadata and is not an expected\nlicense/readme/changelog file; remove this file from "
         "the archive",
         [](auto& ms) {
             // The project's licence is MIT, so lying in `LICENSES/` is not enough: a text is
             // expected only if the licence expression names it.
             ms.push_back({"LICENSES/GPL-3.0-only.txt", "GPL"});
         }},
        // Usages.
        {"standard library with constraint", [](auto& p) { set_resource(p, std::string(kSysmlLibrary), "1.0.0"); },
         "standard library usage `https://www.omg.org/spec/SysML/20250201/Systems-Library.kpar`\nhas a version "
         "constraint `1.0.0`, but it is meaningless for direct URL usages"},
        {"release month 13", [](auto& p) { set_resource(p, kStd + "20251301/Systems-Library.kpar"); },
         "project usage of standard library `https://www.omg.org/spec/SysML/20251301/Systems-Library.kpar` specifies "
         "invalid version `20251301`"},
        {"release of seven digits", [](auto& p) { set_resource(p, kStd + "2025020/Systems-Library.kpar"); },
         "project usage of standard library `https://www.omg.org/spec/SysML/2025020/Systems-Library.kpar` specifies "
         "invalid version `2025020`"},
        {"no room for a release", [](auto& p) { set_resource(p, kStd + "Systems-Library.kpar"); },
         "project usage of standard library `https://www.omg.org/spec/SysML/Systems-Library.kpar` specifies invalid "
         "version ``"},
        {"KerML library under SysML", [](auto& p) { set_resource(p, kStd + "20250201/Semantic-Library.kpar"); },
         "project usage includes unknown standard library `https://www.omg.org/spec/SysML/20250201/"
         "Semantic-Library.kpar`"},
        {"web address", [](auto& p) { set_resource(p, "https://example.com/lib.kpar"); },
         "project usage includes `https://example.com/lib.kpar`,\nwhich is neither in the index nor a SysML/KerML "
         "standard library"},
        // The project file's own checks refuse it first.
        {"package URL not in normal form", [](auto& p) { set_resource(p, "pkg:bundra/Acme/widgets"); },
         "KPAR's `.project.json` is invalid"},
        {"local directory",
         [](auto& p) {
             p.info.usage = {
                 InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Directory{"../lib", "acme", "lib"}}};
         },
         "project uses local project at `../lib`\nand therefore cannot be published; if the project being published\n"
         "        uses projects that are not yet in the index, publish them first"},
        // Identity, version, licence.
        {"no publisher", [](auto& p) { p.info.publisher.reset(); },
         "missing publisher in project info; publisher has\nto be set for publishing, for more details see\n"
         "https://docs.bundra.example/projects/naming/"},
        {"publisher with a dot", [](auto& p) { p.info.publisher = "acme.corp"; },
         "publisher `acme.corp` cannot be used for publishing;\nit must be 3-50 characters, use only ASCII letters "
         "and\nnumbers, may include single spaces or hyphens between\nwords, and must start and end with a letter or "
         "number"},
        {"build metadata", [](auto& p) { p.info.version = "1.0.0+build.5"; },
         "version `1.0.0+build.5` cannot be used for publishing: build\nmetadata (`+...`) cannot be used for projects "
         "in the index"},
        {"no licence", [](auto& p) { p.info.license.reset(); },
         "missing license in project info; it is required for publishing"},
        {"licence expression cut short", [](auto& p) { p.info.license = "MIT OR"; },
         "license `MIT OR` cannot be used for publishing; it must\nbe a valid SPDX license expression, but failed to "
         "parse:\n"},
        {"second licence text missing", [](auto& p) { p.info.license = "MIT OR Apache-2.0 WITH LLVM-exception"; },
         "archive does not include license file `LICENSES/Apache-2.0.txt`, required because\nthe project's license is "
         "`MIT OR Apache-2.0 WITH LLVM-exception`, and every license/exception\nmust have its corresponding file; it "
         "is recommended to use\nSPDX license text files from https://spdx.org/licenses/ or\n"
         "https://github.com/spdx/license-list-data/tree/main/text\njust note that some of them have placeholder "
         "copyright\nholder/dates in the text that should be replaced"},
        // Metamodel.
        {"no metamodel", [](auto& p) { p.meta.metamodel.reset(); }, "project does not have a metamodel set"},
        {"foreign metamodel", [](auto& p) { p.meta.metamodel = "https://example.com/metamodel"; },
         "metamodel `https://example.com/metamodel` cannot be used; only SysML/KerML\nmetamodels are currently allowed "
         "in the index"},
        {"metamodel with a long release",
         [](auto& p) { p.meta.metamodel = "https://www.omg.org/spec/KerML/202502010"; },
         "project metamodel `https://www.omg.org/spec/KerML/202502010` has invalid version `202502010`"},
        {"KerML sources under SysML", [](auto& p) { p.meta.metamodel = "https://www.omg.org/spec/SysML/20250201"; },
         "project includes source file `Collections.kerml`, which does not have expected\nfile extension `.sysml`; "
         "project metamodel `https://www.omg.org/spec/SysML/20250201`\nrequires all source files to be SysMLv2"},
        {"extension in capitals", [](auto& p) { add_source(p, "A.KERML", "package A;\n"); },
         "project includes source file `A.KERML`, which does not have expected\nfile extension `.kerml`; project "
         "metamodel `https://www.omg.org/spec/KerML/20250201`\nrequires all source files to be KerML"},
        // Checksums and symbols.
        {"no checksum", [](auto& p) { p.meta.checksum.reset(); },
         "project does not include `checksum` field in `.meta.json`"},
        {"empty checksum", [](auto& p) { p.meta.checksum.emplace(); },
         "project doesn't list any source files (empty `checksum` field in\n`.meta.json`); the project is not useful "
         "if "
         "it has no files\n(did you forget to include them?)"},
        {"indexed file without checksum", [](auto& p) { p.meta.index.insert_or_assign("Extra", "Extra.kerml"); },
         "project metadata does not include a checksum for source file `Extra.kerml`"},
        // The algorithm is checked before the file is looked for.
        {"SHA1 checksum",
         [](auto& p) {
             // Forty hex digits are the right length for SHA-1 (160 bits, four to a digit), so the
             // value itself is well formed.
             p.meta.checksum->insert_or_assign("Absent.kerml", {std::string(40, 'a'), "SHA1"});
         },
         "unsupported checksum algorithm `SHA1` for file `Absent.kerml`\nonly SHA256 is currently supported"},
        {"source not in the archive",
         [](auto& p) {
             // Sixty-four hex digits are a well-formed SHA-256 value, which leaves the absent file
             // as the only fault.
             p.meta.checksum->insert_or_assign("Absent.kerml", {std::string(64, 'a'), "SHA256"});
         },
         "project does not include source file `Absent.kerml`,\nwhich is mentioned by `checksum` field of "
         "`.meta.json`"},
        {"wrong digest", [](auto& p) { p.meta.checksum->find("ScalarValues.kerml")->value = std::string(64, 'A'); },
         fmt::format(
             "project metadata has incorrect checksum for source file `ScalarValues.kerml`:\nexpected: {}\n"
             "  actual: {}",
             std::string(64, 'A'),
             sha256_of(read_file(operations_test::stdlib_dir(operations_test::kDataTypeLibrary) + "/ScalarValues.kerml")))},
        {"source that is not UTF-8", [](auto& p) { add_source(p, "Bad.kerml", "package \xff;\n"); },
         "failed to read file `Bad.kerml` from the archive"},
        {"symbol the file does not export",
         [](auto& p) { p.meta.index.insert_or_assign("Matrices", "VectorValues.kerml"); },
         "metadata indicates that project file `VectorValues.kerml`\nexports `Matrices`, but it does not; it exports:\n"
         "[\"VectorValues\"]"},
        // Project files.
        {"no project file", {}, "failed to read KPAR `{kpar}`", [](auto& ms) { ms.erase(ms.begin()); }},
        {"no metadata file", {}, "missing project metadata in kpar", [](auto& ms) { ms.erase(ms.begin() + 1); }},
    };
    for (const Refusal& c : cases) {
        // A new project for each case, so no change carries over to the next.
        KparProject project = operations_test::publishable_project();
        if (c.change) c.change(project);
        // Taken after `change`, so that its edits reach the written files. The cases that erase an
        // entry by position rely on `.project.json` being first here and `.meta.json` second.
        std::vector<ZipMember> members = project.members();
        if (c.change_members) c.change_members(members);
        const std::string path = write(members);
        auto checked = validate_kpar_for_publish(path);
        // Ends the whole test at the first archive that is wrongly accepted, whereas a wrong
        // message further down lets the other cases run.
        ASSERT_FALSE(checked.has_value()) << c.name;
        std::string expected = c.message;
        // The path is known only once the archive is written, so it is filled in here. The
        // placeholder is six characters long and only its first occurrence is replaced.
        if (const auto at = expected.find("{kpar}"); at != std::string::npos) expected.replace(at, 6, path);
        // The parser's own explanation follows the colon in this message, so only the part before
        // it is compared.
        if (c.name == "licence expression cut short")
            EXPECT_TRUE(checked.error().message().starts_with(expected)) << checked.error().message();
        else
            EXPECT_EQ(checked.error().message(), expected) << c.name;
    }
    // Counted once after all cases, so it covers refusals at every stage of the check.
    EXPECT_EQ(tmp.leftovers(), 0u);
}

// Where the top message is general, the cause or the kind of error must still tell what went
// wrong.
TEST_F(PublishChecksTest, CausesNameWhatWasWrong) {
    KparProject project = operations_test::publishable_project();
    std::vector<ZipMember> members = project.members();
    members.erase(members.begin());
    const auto no_info = validate_kpar_for_publish(write(members));
    ASSERT_FALSE(no_info.has_value());
    ASSERT_TRUE(std::holds_alternative<PublishError::KparRead>(no_info.error().variant()));
    // The message itself names only the archive; the missing file appears further down the chain.
    EXPECT_NE(platform::format_error_chain(no_info.error()).find("`.project.json`"), std::string::npos);

    // Taken anew from the unchanged project, which brings the erased entry back.
    members = project.members();
    // The doubled slash makes an empty path component. The refusal's own text doesn't quote the
    // path, so it is looked for in the source.
    members.push_back({"a//b.txt", "x"});
    const auto bad_path = validate_kpar_for_publish(write(members));
    ASSERT_FALSE(bad_path.has_value());
    ASSERT_NE(bad_path.error().source(), nullptr);
    EXPECT_NE(bad_path.error().source()->message().find("a//b.txt"), std::string::npos);

    // Changes the project, not `members`, so the archive written next has no bad path. The byte
    // 0xff never occurs in UTF-8.
    add_source(project, "Bad.kerml", "package \xff;\n");
    const auto not_utf8 = validate_kpar_for_publish(write(project.members()));
    ASSERT_FALSE(not_utf8.has_value());
    EXPECT_TRUE(std::holds_alternative<PublishError::KparFileReadIo>(not_utf8.error().variant()));
}

// Sources that inflate past the archive limit, all together, are refused while they are read.
TEST_F(PublishChecksTest, UnpackedSourcesAreBounded) {
    KparProject project = operations_test::publishable_project();
    // Half the limit plus one is 52428801 bytes. Either file fits alone, but together they make
    // 104857602, two over the limit, and so the second is the one named. Runs of spaces deflate to
    // very little, which keeps the archive file itself far below the limit.
    add_source(project, "Big.kerml", std::string(kMaxPublishKparSize / 2 + 1, ' '));
    add_source(project, "Bigger.kerml", std::string(kMaxPublishKparSize / 2 + 1, ' '));
    const auto checked = validate_kpar_for_publish(write(project.members()));
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(platform::format_error_chain(checked.error()),
              "failed to read file `Bigger.kerml` from the archive  caused by: the archive's files unpack to more "
              "than 104857600 bytes, the limit for a published archive\n");
}

// Three states of one path: no file, one byte over the limit, and exactly the limit.
TEST_F(PublishChecksTest, SizeLimitIsCheckedBeforeTheFileIsOpened) {
    const std::string path = platform::fs::join(work.path(), "big.kpar");
    const auto missing = validate_kpar_for_publish(path);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(std::holds_alternative<PublishError::Io>(missing.error().variant()));
    // The kind of error is all there is: no cause is attached when the file is missing.
    EXPECT_EQ(missing.error().source(), nullptr);

    operations_test::write_file(work.path(), "big.kpar", "");
    // The larger size comes first, so the second round cuts the file back by one byte.
    for (const std::uint64_t size : {kMaxPublishKparSize + 1, kMaxPublishKparSize}) {
        // Growing a file this way fills it with zeros, so no 100 MiB buffer is needed.
        std::filesystem::resize_file(std::filesystem::path(path), size);
        const auto checked = validate_kpar_for_publish(path);
        ASSERT_FALSE(checked.has_value());
        if (size > kMaxPublishKparSize) {
            EXPECT_EQ(checked.error().message(), "KPAR file is unexpectedly large (104857601 bytes, limit is 104857600 "
                                                 "bytes); verify you are publishing the correct file");
        } else {
            // Exactly the limit is read: a file of zeros is no archive.
            EXPECT_EQ(checked.error().message(), "failed to read KPAR `" + path + "`");
        }
    }
}

// Entries the zip reader cannot read are refused by name, not as a broken archive.
TEST_F(PublishChecksTest, EncryptedAndUnknownMethodEntriesAreNamed) {
    // 99 comes back in the message as `Unsupported(99)`. In the second case the method is 8, zip's
    // number for DEFLATE, and bit 0 of the flags marks an entry as encrypted, so encryption is the
    // only objection.
    const std::pair<quarve::test::ZipHeaderChange, std::string> cases[] = {
        {{.method = 99},
         "archive contains a file `README.md` which uses unsupported\nUnsupported(99) compression; published archives "
         "currently must use DEFLATE\ncompression for all files"},
        {{.method = 8, .flag_bits = 1},
         "archive contains an encrypted file `README.md`;\n        archives with encrypted files cannot be published"},
    };
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(message);
        // A publishable archive is written first and then patched as bytes, so the header fields
        // of `README.md` are all that is wrong with it.
        const std::string path = write(operations_test::publishable_project().members());
        std::string bytes = read_file(path);
        quarve::test::patch_zip_entry(bytes, "README.md", change);
        ASSERT_TRUE(platform::fs::fs_write(path, bytes).has_value());
        const auto checked = validate_kpar_for_publish(path);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error().message(), message) << platform::format_error_chain(checked.error());
    }
}

TEST_F(PublishChecksTest, EntriesSharingTheirDataAreRefused) {
    // Two entries alike but for their names; the second's central record is pointed at the
    // first's local header, so both read the same bytes.
    KparProject project = operations_test::publishable_project();
    // Names of equal length and equal contents make the two entries' sizes and checksums agree, so
    // the shared data is the only thing left to object to.
    project.files.push_back({"EXTRA1.txt", "same"});
    project.files.push_back({"EXTRA2.txt", "same"});
    const std::string path = write(project.members());
    std::string bytes = read_file(path);
    // Starts each record of the central directory. Local headers begin with other bytes, so the
    // loop below doesn't stop at them.
    const std::string signature("PK\x01\x02", 4);
    std::size_t first = std::string::npos;
    std::size_t second = std::string::npos;
    for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        // The fixed part of a central record is 46 bytes long and the name follows it; 10 is the
        // length of `EXTRA1.txt`.
        const std::string name = bytes.substr(at + 46, 10);
        if (name == "EXTRA1.txt") first = at;
        if (name == "EXTRA2.txt") second = at;
    }
    // Both records must have been found, since the offsets below are added to these positions.
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // Bytes 42 to 45 of a central record hold the offset of the entry's local header. They are
    // copied as they are, so byte order plays no part, and the length stays the same, so no other
    // offset moves.
    bytes.replace(second + 42, 4, bytes.substr(first + 42, 4));
    ASSERT_TRUE(platform::fs::fs_write(path, bytes).has_value());

    const auto checked = validate_kpar_for_publish(path);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message(), "archive is corrupt: it contains overlapping files")
        << platform::format_error_chain(checked.error());
}

} // namespace
} // namespace bundra::operations
