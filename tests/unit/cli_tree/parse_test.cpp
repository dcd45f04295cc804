#include "run_cli_words.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bundra::cli::testing {
namespace {

struct ParseCase {
    std::vector<std::string> words;
    std::string dump;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.words); }

class ReadsAs : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReadsAs, RecordDump) {
    const Outcome outcome = run(GetParam().words);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.text;
    EXPECT_EQ(outcome.text, GetParam().dump);
}

INSTANTIATE_TEST_SUITE_P(
    ProjectSetup, ReadsAs,
    ::testing::Values(
        ParseCase{{"init", "--publisher", "acme"}, "init{publisher=acme}"},
        ParseCase{{"init", "--publisher", "acme", "--licence", "MIT"}, "init{publisher=acme license=MIT}"},
        ParseCase{{"init", "dir", "--publisher", "acme", "--version", "1.0", "--no-semver", "--license", "X",
                   "--no-spdx", "--name", "n"},
                  "init{path=dir name=n publisher=acme version=1.0 no_semver license=X no_spdx}"},
        // `new` keeps every word after it, unknown options included.
        ParseCase{{"new", "--name", "x", "-y"}, "new{args=[--name, x, -y]}"}, ParseCase{{"new"}, "new{}"},
        // The positional locator expands the shorthand; `rm` reads as `remove`.
        ParseCase{{"remove", "acme/widgets"}, "remove{locator={iri=pkg:bundra/acme/widgets}}"},
        ParseCase{{"rm", "-p", "../widgets"}, "remove{locator={path=../widgets}}"},
        ParseCase{{"rm", "urn:kpar:x", "--no-sync"}, "remove{locator={iri=urn:kpar:x} no_sync}"},
        ParseCase{{"add", "acme/lib"}, "add{locator={iri=pkg:bundra/acme/lib}}"},
        ParseCase{{"add", "-p", "../lib"}, "add{locator={path=../lib}}"},
        ParseCase{{"add", "urn:x:y", "1.2", "--no-lock", "--index", "a,b", "--index", "c", "--from-path", "../lib"},
                  "add{locator={iri=urn:x:y} version_constraint=1.2 no_lock resolution={index=[a, b, c]} "
                  "source={from_path=../lib}}"},
        // `--index` takes any number of words, a positional meant for the command included.
        ParseCase{{"add", "urn:x", "--index"}, "add{locator={iri=urn:x}}"},
        ParseCase{{"add", "urn:x", "--index", "a", "b"}, "add{locator={iri=urn:x} resolution={index=[a, b]}}"},
        ParseCase{{"add", "urn:x", "--as-remote-git", "https://git.example/r.git"},
                  "add{locator={iri=urn:x} source={as_remote_git=https://git.example/r.git}}"},
        ParseCase{{"clone", "-V", "1.2.0", "-t", "out", "./local/dir"},
                  "clone{locator={auto_location=./local/dir} target=out version=1.2.0}"},
        ParseCase{{"clone", "--url", "https://example.com/p", "--no-deps"},
                  "clone{locator={iri=https://example.com/p} no_deps}"},
        ParseCase{{"clone", "-s", "../p"}, "clone{locator={path=../p}}"}));

INSTANTIATE_TEST_SUITE_P(
    SourcesAndArchives, ReadsAs,
    ::testing::Values(
        ParseCase{{"include", "a.sysml", "b.sysml", "--compute-checksum"},
                  "include{paths=[a.sysml, b.sysml] compute_checksum}"},
        ParseCase{{"include"}, "include{}"}, ParseCase{{"exclude", "c", "a", "b"}, "exclude{paths=[c, a, b]}"},
        ParseCase{{"exclude", ""}, "exclude{paths=[]}"}, ParseCase{{"build"}, "build{compression=deflated}"},
        ParseCase{{"build", "-c", "stored", "-a", "out.kpar"},
                  "build{path=out.kpar compression=stored allow_path_usage}"},
        ParseCase{{"publish", "--index", "https://idx.example/"},
                  "publish{index=https://idx.example/ trusted_publishing=auto}"},
        ParseCase{
            {"publish", "a.kpar", "--index", "https://h.example/files/{path}/raw", "--trusted-publishing", "false"},
            "publish{path=a.kpar index=https://h.example/files/{path}/raw trusted_publishing=never}"}));

INSTANTIATE_TEST_SUITE_P(
    NestedTrees, ReadsAs,
    ::testing::Values(
        ParseCase{{"auth", "status"}, "auth{status{}}"}, ParseCase{{"auth", "login"}, "auth{login{}}"},
        ParseCase{{"auth", "login", "--token-stdin"}, "auth{login{token_stdin}}"},
        ParseCase{{"auth", "whoami", "https://h.example/{path}"}, "auth{whoami{index_url=https://h.example/{path}}}"},
        ParseCase{{"auth", "logout", "x"}, "auth{logout{index_url=x}}"},
        ParseCase{{"lock", "--no-index"}, "lock{resolution={no_index}}"}, ParseCase{{"env"}, "env{}"},
        ParseCase{{"env", "list"}, "env{list{}}"},
        ParseCase{{"env", "install", "urn:x:y", "1.0.0", "--path", "./p"},
                  "env{install{iri=urn:x:y version=1.0.0 path=./p}}"},
        ParseCase{{"env", "install", "urn:x:y", "notaversion", "--allow-overwrite", "--no-deps", "--include-std"},
                  "env{install{iri=urn:x:y version=notaversion install={allow_overwrite no_deps} "
                  "resolution={include_std}}}"},
        ParseCase{{"env", "sources", "urn:x:y", ">=1.2, <2"},
                  "env{sources{iri=urn:x:y version=>=1.2, <2 sources={deps=deps}}}"},
        ParseCase{{"env", "uninstall", "urn:x:y", "2"}, "env{uninstall{iri=urn:x:y version=2}}"},
        ParseCase{{"index", "init", "--index-root", "./idx"}, "index{init{index_root=./idx}}"},
        ParseCase{{"index", "add", "--kpar-path", "a.kpar"}, "index{add{kpar_path=a.kpar}}"},
        ParseCase{{"index", "yank", "urn:x:y", "--version", "1.0.0"}, "index{yank{iri=urn:x:y version=1.0.0}}"},
        ParseCase{{"index", "remove", "urn:x:y", "--project"}, "index{remove{iri=urn:x:y target={project}}}"},
        ParseCase{{"index", "remove", "urn:x:y", "--version", "1.0.0"},
                  "index{remove{iri=urn:x:y target={version=1.0.0}}}"},
        ParseCase{{"sync", "--no-index", "--include-std"}, "sync{resolution={no_index include_std}}"},
        ParseCase{{"sync", "--no-prune"}, "sync{no_prune}"}, ParseCase{{"sources"}, "sources{sources={deps=deps}}"},
        ParseCase{{"sources", "--deps", "none", "--only-deps"}, "sources{sources={deps=none only_deps}}"},
        ParseCase{{"sources", "--deps", "deps-std"}, "sources{sources={deps=deps-std}}"},
        ParseCase{{"print-root"}, "print-root{}"},
        ParseCase{{"experimental", "add", "--dir", "../lib", "--no-lock"},
                  "experimental{add{locator={dir=../lib} no_lock}}"},
        ParseCase{{"experimental", "add", "--kpar-path", "lib.kpar"},
                  "experimental{add{locator={kpar_path=lib.kpar}}}"},
        ParseCase{{"experimental", "remove", "acme", "lib", "--no-prune"},
                  "experimental{remove{publisher=acme name=lib no_prune}}"}));

INSTANTIATE_TEST_SUITE_P(
    InfoAndGlobals, ReadsAs,
    ::testing::Values(
        ParseCase{{"info"}, "info{}"}, ParseCase{{"info", "--uri", "urn:x"}, "info{iri=urn:x}"},
        ParseCase{{"info", "--url", "urn:x"}, "info{iri=urn:x}"},
        ParseCase{{"info", "-a", "some/dir"}, "info{auto_location=some/dir}"},
        ParseCase{{"info", "-p", ".", "--no-normalize"}, "info{path=. no_normalise}"},
        ParseCase{{"info", "name"}, "info{name{}}"}, ParseCase{{"info", "name", "--set", "Foo"}, "info{name{set=Foo}}"},
        ParseCase{{"info", "licence", "--set", "MIT"}, "info{license{set=MIT}}"},
        ParseCase{{"info", "license", "--clear"}, "info{license{clear}}"},
        ParseCase{{"info", "version", "--set", "notsemver", "--no-semver"}, "info{version{set=notsemver no_semver}}"},
        ParseCase{{"info", "metamodel"}, "info{metamodel{release=20250201}}"},
        ParseCase{{"info", "metamodel", "--set", "sysml", "--release-custom", "7"},
                  "info{metamodel{set=sysml release=20250201 release_custom=7}}"},
        ParseCase{{"info", "metamodel", "--set", "kerml", "--release", "20250201"},
                  "info{metamodel{set=kerml release=20250201}}"},
        ParseCase{{"info", "website", "--set", "example.com/x"}, "info{website{set=https://example.com/x}}"},
        ParseCase{{"info", "website", "--set", "urn:a:b"}, "info{website{set=urn:a:b}}"},
        ParseCase{{"info", "maintainer", "--remove", "0"}, "info{maintainer{remove=0}}"},
        ParseCase{{"info", "topic", "--remove", "+2"}, "info{topic{remove=2}}"},
        ParseCase{{"info", "usage", "--numbered"}, "info{usage{numbered}}"},
        ParseCase{{"info", "includes-derived", "--set", "false"}, "info{includes-derived{set=false}}"},
        // Resolution options are global below `info`, so they reach it from its field command.
        ParseCase{{"info", "name", "--index", "x"}, "info{resolution={index=[x]} name{}}"},
        ParseCase{{"-v", "sync"}, "{verbose} sync{}"}, ParseCase{{"sync", "-v"}, "{verbose} sync{}"},
        ParseCase{{"--config-file", "c.toml", "info", "created"}, "{config_file=c.toml} info{created{}}"}));

// Sets a variable for one test; the tree reads it when built.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
};

TEST(EnvironmentDefaults, NoConfigTakesOnlyTrueOrFalse) {
    {
        ScopedEnv env("BUNDRA_NO_CONFIG", "true");
        EXPECT_EQ(run({"sync"}).text, "{no_config} sync{}");
    }
    {
        ScopedEnv env("BUNDRA_NO_CONFIG", "false");
        EXPECT_EQ(run({"sync"}).text, "sync{}");
    }
    ScopedEnv env("BUNDRA_NO_CONFIG", "1");
    const Outcome refused = run({"sync"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.text.find("invalid value '1' for '--no-config'"), std::string::npos) << refused.text;
}

TEST(EnvironmentDefaults, CommandLineWinsOverVariables) {
    ScopedEnv config("BUNDRA_CONFIG_FILE", "env.toml");
    ScopedEnv index("BUNDRA_INDEX", "x,y");
    ScopedEnv default_index("BUNDRA_DEFAULT_INDEX", "d");
    EXPECT_EQ(run({"sync"}).text, "{config_file=env.toml} sync{resolution={index=[x, y] default_index=[d]}}");
    EXPECT_EQ(run({"sync", "--config-file", "cli.toml", "--index", "z"}).text,
              "{config_file=cli.toml} sync{resolution={index=[z] default_index=[d]}}");
}

} // namespace
} // namespace bundra::cli::testing
