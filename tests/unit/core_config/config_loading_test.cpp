/*
 * Checks which configuration files are read, in what order their entries are joined, and how
 * failures are reported. Most tests write small TOML files into a FileTree and pass their paths to
 * a loader, so the real user's configuration stays out of it. The entries of an explicit file come
 * first, then those of the user-wide file, then those of the project file. The last loading test
 * goes through the process environment instead and restores it with ScopedEnv.
 */
#include "core/config/config_loading.hpp"
#include "core/config/user_config_file.hpp"

#include "tests/unit/core_config/file_tree.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace bundra::config {
namespace {

using testing::FileTree;

// The URL goes into the TOML string without escaping, so it must not hold quotes or backslashes.
std::string index_file(const std::string& url) { return "[[index]]\nurl = \"" + url + "\"\n"; }

// Keeps order and duplicates, which is what the tests use to tell how files were joined.
std::vector<std::string> urls(const Config& config) {
    std::vector<std::string> out;
    for (const auto& index : config.index)
        out.push_back(index.url);
    return out;
}

// A user-wide file, a project directory with its file and an explicit file, each with one index.
struct ConfigFixture {
    // Must stay the first member: the initialisers below write their files through it.
    FileTree tree;
    AutomaticConfigFiles files{tree.write("home/bundra/bundra.toml", index_file("https://user.example/")),
                               tree.write("project/bundra.toml", index_file("https://project.example/"))};
    std::string explicit_file = tree.write("explicit.toml", index_file("https://explicit.example/"));
};

TEST(ConfigLoading, UserWideEntriesComeBeforeProjectEntries) {
    ConfigFixture fixture;
    // Both files give the same URL, so the project identifiers `urn:p` and `urn:u` are what shows
    // which file's entries came first.
    fixture.tree.write("project/bundra.toml",
                       index_file("https://user.example/") + "[[project]]\nidentifiers = [\"urn:p\"]\n");
    fixture.tree.write("home/bundra/bundra.toml",
                       index_file("https://user.example/") + "[[project]]\nidentifiers = [\"urn:u\"]\n");
    const auto config = load_automatic_config(fixture.files);
    ASSERT_TRUE(config) << config.error().message();
    // The same URL in both files stays twice.
    EXPECT_EQ(urls(*config), (std::vector<std::string>{"https://user.example/", "https://user.example/"}));
    ASSERT_EQ(config->project.size(), 2u);
    EXPECT_EQ(config->project[0].identifiers, std::vector<std::string>{"urn:u"});
    EXPECT_EQ(config->project[1].identifiers, std::vector<std::string>{"urn:p"});
}

TEST(ConfigLoading, MissingFilesAndDirectoriesContributeNothing) {
    FileTree tree;
    // A directory that has the configuration file's name is treated like a missing file.
    tree.mkdir("project/bundra.toml");
    // The first case has no user file and a project path whose parent is missing; the second has a
    // missing user file and the directory made above.
    const AutomaticConfigFiles cases[] = {
        {std::nullopt, tree.path("nowhere/bundra.toml")},
        {tree.path("home/bundra/bundra.toml"), tree.path("project/bundra.toml")},
    };
    for (const auto& files : cases) {
        const auto config = load_automatic_config(files);
        ASSERT_TRUE(config) << config.error().message();
        EXPECT_EQ(*config, Config{});
    }
}

TEST(ConfigLoading, CommandLineOptionsChooseTheFiles) {
    ConfigFixture fixture;
    struct Case {
        std::string config_file; // empty: no `--config-file`
        bool no_config;
        std::vector<std::string> urls;
    };
    // `no_config` drops the two automatic files but not the explicit one. An explicit path that is
    // missing or is a directory adds nothing and is no error. Naming the project file explicitly
    // reads it twice, so its URL stands both first and last.
    const Case cases[] = {
        {fixture.explicit_file,
         false,
         {"https://explicit.example/", "https://user.example/", "https://project.example/"}},
        {fixture.explicit_file, true, {"https://explicit.example/"}},
        {"", true, {}},
        {fixture.tree.path("missing.toml"), false, {"https://user.example/", "https://project.example/"}},
        {fixture.tree.path("project"), false, {"https://user.example/", "https://project.example/"}},
        {fixture.files.project_file,
         false,
         {"https://project.example/", "https://user.example/", "https://project.example/"}},
    };
    for (const auto& c : cases) {
        ConfigFileOptions options;
        // An empty string in the table leaves the option unset, which differs from passing an
        // empty path.
        if (!c.config_file.empty()) options.config_file = c.config_file;
        options.no_config = c.no_config;
        const auto config = load_command_line_config(options, fixture.files);
        ASSERT_TRUE(config) << config.error().message();
        EXPECT_EQ(urls(*config), c.urls) << c.config_file << " " << c.no_config;
    }
}

TEST(ConfigLoading, NoConfigLeavesMalformedAutomaticFilesUntouched) {
    ConfigFixture fixture;
    fixture.tree.write("home/bundra/bundra.toml", "not toml");
    fixture.tree.write("project/bundra.toml", "[[index]]\n");
    // The second value is `no_config`. The same two broken files are loaded in both calls' setup;
    // the load succeeds while they are skipped and fails once they are read.
    EXPECT_TRUE(load_command_line_config({std::nullopt, true}, fixture.files));
    EXPECT_FALSE(load_command_line_config({std::nullopt, false}, fixture.files));
}

TEST(ConfigLoading, MissingUrlReportsTheFileLineAndColumn) {
    FileTree tree;
    const std::string path = tree.write("bundra.toml", "[[index]]\nname = \"x\"");
    const auto config = read_config_file(path);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().kind(), ConfigError::Kind::TomlEdit);
    // A missing field has no text of its own to point at, so the position and the nine carets mark
    // the `[[index]]` header of the table that lacks it.
    EXPECT_EQ(platform::format_error_chain(config.error()), "failed to parse configuration file at `" + path +
                                                                "`:\n"
                                                                "TOML parse error at line 1, column 1\n"
                                                                "  |\n"
                                                                "1 | [[index]]\n"
                                                                "  | ^^^^^^^^^\n"
                                                                "missing field `url`\n");
}

// The user file and the explicit file are both broken, and the error names the user file. So a
// failure in an automatic file is reported ahead of one in the explicit file, although the
// explicit entries come first in a loaded config.
TEST(ConfigLoading, FirstFailingFileEndsTheLoad) {
    ConfigFixture fixture;
    fixture.tree.write("home/bundra/bundra.toml", "[[index]]\nurl = \"u\"\ndefault = \"yes\"\n");
    fixture.tree.write("explicit.toml", "[[index]]\n");
    const auto config = load_command_line_config({fixture.explicit_file, false}, fixture.files);
    ASSERT_FALSE(config);
    const std::string message = config.error().message();
    EXPECT_TRUE(message.starts_with("failed to parse configuration file at `" + *fixture.files.user_file + "`:\n"))
        << message;
    EXPECT_TRUE(message.ends_with("invalid type: string \"yes\", expected a boolean\n")) << message;
}

TEST(ConfigLoading, FileSystemFailuresAreIoErrors) {
    FileTree tree;
    // A regular file used as a directory makes the lookup fail with something other than "not
    // found", so it is an error and not an absent file.
    const std::string file = tree.write("plain", "");
    // The lone byte 0xE9 is not valid UTF-8, so the file fails while being read, before any TOML
    // is parsed.
    const std::string not_utf8 = tree.write("latin1.toml", "name = \"\xe9\"\n");
    const std::pair<std::string, std::string> cases[] = {
        {file + "/bundra.toml",
         "failed to get metadata to determine if\n  `" + file + "/bundra.toml` is a regular file:\n  "},
        {not_utf8, "failed to read file\n  `" + not_utf8 + "`:\n  "},
    };
    for (const auto& [path, start] : cases) {
        const auto config = read_config_file(path);
        ASSERT_FALSE(config) << path;
        EXPECT_EQ(config.error().kind(), ConfigError::Kind::Io);
        // Just the start is compared, since the system's own reason follows it. That reason is
        // already in the message, which is why no source is expected.
        EXPECT_TRUE(config.error().message().starts_with(start)) << config.error().message();
        EXPECT_EQ(config.error().source(), nullptr);
    }
}

// The directory is kept as passed: `.` is not made absolute, and a trailing slash is not doubled.
TEST(ConfigLoading, ProjectFileIsNamedAsThePassedDirectory) {
    EXPECT_EQ(AutomaticConfigFiles::for_project_dir(".").project_file, "./bundra.toml");
    EXPECT_EQ(AutomaticConfigFiles::for_project_dir("/work/p/").project_file, "/work/p/bundra.toml");
}

TEST(ConfigLoading, UserFileFollowsXdgThenHome) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> file;
    };
    // A relative XDG value is ignored and the home directory is used. With neither value, or with
    // a home that is not valid UTF-8, there is no user file.
    const Case cases[] = {
        {"/xdg", "/home/u", "/xdg/bundra/bundra.toml"},
        {std::nullopt, "/home/u", "/home/u/.config/bundra/bundra.toml"},
        {"relative/xdg", "/home/u", "/home/u/.config/bundra/bundra.toml"},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "/home/\xff", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(user_config_file_in(c.xdg, c.home), c.file) << c.xdg.value_or("-");
}

// Sets an environment variable for the life of the guard.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // name is kept as a bare pointer, so it must outlive the guard; the tests pass literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is removed again, while one that was set to an empty string
    // gets that empty string back.
    ~ScopedEnv() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the same variable a second time, at the end of its own life.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(ConfigLoading, LoadConfigReadsThisUsersFileThenTheProjectFile) {
    FileTree tree;
    tree.write("xdg/bundra/bundra.toml", index_file("https://user.example/"));
    tree.write("project/bundra.toml", index_file("https://project.example/"));
    // load_config takes just the project directory, so the user file has to be steered through the
    // environment. The guard must be in place before the call.
    const ScopedEnv xdg("XDG_CONFIG_HOME", tree.path("xdg"));
    const auto config = load_config(tree.path("project"));
    ASSERT_TRUE(config) << config.error().message();
    EXPECT_EQ(urls(*config), (std::vector<std::string>{"https://user.example/", "https://project.example/"}));

    const ScopedEnv home("HOME", tree.path("home"));
    EXPECT_EQ(home_directory(), tree.path("home"));
}

TEST(ConfigErrorText, EditingVariants) {
    EXPECT_EQ(ConfigError::not_a_file("cfg/bundra.toml").message(), "`cfg/bundra.toml` is not a file");
    // This variant adds nothing: the text passed in is the whole message.
    EXPECT_EQ(ConfigError::invalid_projects("projects must be an array of tables").message(),
              "projects must be an array of tables");
}

} // namespace
} // namespace bundra::config
