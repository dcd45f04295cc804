/*
 * Puts different things where a project's environment directory belongs, opens it with
 * `open_project_env`, and checks the outcome together with the hint for the user. Each table entry
 * pairs a function that makes the shape on disk with one that tells the expected result. The test
 * gives every entry a fresh project directory, runs the first function, then opens the place and
 * compares. Links, pipes and directories are real.
 */
#include "core/env/env_place_trouble.hpp"
#include "core/env/project_env_open.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace bundra::env {
namespace {

using project_test::write_file;

// Names no projects, yet is enough for the environment to count as opened.
constexpr std::string_view kPlainEnvManifest = "version = \"0.1\"\n";

// What opening the project's environment gave: "none", "opened", "parse `{path}`" or
// "io `{path}`" (the path the file-system error names), and the hint line a command adds.
struct OpenedEnvPlace {
    std::string outcome;
    // Empty after a successful opening, and also where `env_trouble_hint` has nothing to say about
    // the error.
    std::optional<std::string> hint;
    bool operator==(const OpenedEnvPlace&) const = default;
};

// GoogleTest prints values with this when a comparison fails; it finds it because it shares a
// namespace with the type.
std::ostream& operator<<(std::ostream& out, const OpenedEnvPlace& opened) {
    return out << opened.outcome << " / " << opened.hint.value_or("(no hint)");
}

// A successful result can still be empty, which means there is no environment and is not an error.
OpenedEnvPlace open_env_place(const std::string& env_dir) {
    auto opened = open_project_env(env_dir);
    if (opened) return {*opened ? "opened" : "none", std::nullopt};
    const auto& variant = opened.error().variant();
    // Whatever is not a parse error is taken as an I/O error; for an error of a third kind
    // `std::get` would throw rather than give it a wrong label.
    const std::string outcome = std::holds_alternative<EnvMetadataReadError::Parse>(variant)
                                    ? "parse `" + std::get<EnvMetadataReadError::Parse>(variant).path + "`"
                                    : "io `" + std::get<EnvMetadataReadError::Io>(variant).error.path() + "`";
    return {outcome, env_trouble_hint(opened.error())};
}

// Both members are functions because the table is built before any project directory exists, so
// paths can be filled in only when the test runs.
struct EnvPlaceShape {
    std::string name;
    // Makes it at `.bundra` in the project directory `base`; what opening it gives.
    std::function<void(const std::string& base, const std::string& env_dir)> make;
    std::function<OpenedEnvPlace(const std::string& env_dir)> expected;
};

// Callers do not create `env_dir` first and rely on `write_file` to make it.
void write_env_dir_manifest(const std::string& env_dir, std::string_view text) {
    write_file(env_dir, "env.toml", std::string(text));
}

// Used alone where `env.toml` cannot be read, and after "correct the file, or" where it is
// malformed.
std::string remake_hint_for(const std::string& env_dir) {
    return "remove the environment directory `" + env_dir + "`; the next `bundra sync` makes it anew";
}

const OpenedEnvPlace kNoEnvAtPlace{"none", std::nullopt};

std::vector<EnvPlaceShape> env_place_shapes() {
    // `manifest` picks the path the error must name, `env.toml` or the environment directory
    // itself. The word "remake" stands for the hint that contains the path, which is not known
    // yet; other hints are used as given, and none means no hint is expected.
    const auto io = [](bool manifest, std::optional<std::string> hint) {
        // Captures by value, since this function is called long after `io` has returned.
        return [manifest, hint](const std::string& env_dir) {
            return OpenedEnvPlace{"io `" + (manifest ? platform::fs::join(env_dir, "env.toml") : env_dir) + "`",
                                  hint ? std::optional(*hint == "remake" ? remake_hint_for(env_dir) : *hint)
                                       : std::nullopt};
        };
    };
    // For things at the place that are neither a directory nor a link.
    const std::string move_away = "move it away or remove it; the next `bundra sync` makes the environment anew";
    // For links that lead to no directory: one to itself, one to a plain file.
    const std::string relink = "remove the link or point it at a directory inside the project";
    const auto none = [](const std::string&) { return kNoEnvAtPlace; };
    return {
        {"nothing there", [](auto&, auto&) {}, none},
        {"a directory without env.toml", [](auto&, const std::string& dir) { std::filesystem::create_directory(dir); },
         none},
        {"a link dangling inside", [](auto&, const std::string& dir) { std::filesystem::create_symlink("gone", dir); },
         none},
        {"an env.toml link dangling inside",
         [](auto&, const std::string& dir) {
             std::filesystem::create_directory(dir);
             // A relative target is resolved from the directory holding the link, so this points
             // at a missing file within the environment directory.
             std::filesystem::create_symlink("gone.toml", platform::fs::join(dir, "env.toml"));
         },
         none},
        {"a link to an environment inside",
         [](const std::string& base, const std::string& dir) {
             write_env_dir_manifest(platform::fs::join(base, "kept"), kPlainEnvManifest);
             std::filesystem::create_directory_symlink("kept", dir);
         },
         [](auto&) {
             return OpenedEnvPlace{"opened", std::nullopt};
         }},
        {"a malformed env.toml", [](auto&, const std::string& dir) { write_env_dir_manifest(dir, "version = \n"); },
         [](const std::string& dir) {
             return OpenedEnvPlace{"parse `" + platform::fs::join(dir, "env.toml") + "`",
                                   "correct the file, or " + remake_hint_for(dir)};
         }},
        {"an env.toml that is a pipe",
         [](auto&, const std::string& dir) {
             // Nothing opens this pipe for writing, so an ordinary blocking open for reading would
             // hang the test instead of giving the expected error.
             std::filesystem::create_directory(dir);
             ASSERT_EQ(::mkfifo(platform::fs::join(dir, "env.toml").c_str(), 0600), 0);
         },
         io(true, "remake")},
        {"an env.toml that is a directory",
         [](auto&, const std::string& dir) {
             std::filesystem::create_directories(platform::fs::join(dir, "env.toml"));
         },
         io(true, "remake")},
        {"a regular file", [](const std::string& base, auto&) { write_file(base, ".bundra", "x"); },
         io(false, move_away)},
        {"a pipe", [](auto&, const std::string& dir) { ASSERT_EQ(::mkfifo(dir.c_str(), 0600), 0); },
         io(false, move_away)},
        {"a link to itself", [](auto&, const std::string& dir) { std::filesystem::create_symlink(".bundra", dir); },
         io(false, relink)},
        {"a link to a file inside",
         [](const std::string& base, const std::string& dir) {
             write_file(base, "plain", "x");
             std::filesystem::create_symlink("plain", dir);
         },
         io(false, relink)},
        // Its refusal carries its own hint.
        {"a link leading outside",
         [](const std::string& base, const std::string& dir) {
             // The target is an existing directory, so only its position outside the project can
             // be the reason for the refusal.
             std::filesystem::create_directory_symlink(std::filesystem::path(base).parent_path(), dir);
         },
         io(false, std::nullopt)},
    };
}

TEST(ProjectEnvOpen, EachShapeAtTheEnvironmentsPlace) {
    for (const EnvPlaceShape& shape : env_place_shapes()) {
        SCOPED_TRACE(shape.name);
        platform::fs::TempDir temp = platform::fs::TempDir::create().value();
        // The temporary path may itself run through a link. Resolving it first lets the paths in
        // errors be compared as exact strings, and the extra `app` level keeps the project's
        // parent inside the temporary directory.
        const std::string base = platform::fs::join(platform::fs::fs_canonicalize(temp.path()).value(), "app");
        std::filesystem::create_directory(base);
        // Two shapes spell `.bundra` out themselves, so the name must be the same here and there.
        const std::string env_dir = platform::fs::join(base, ".bundra");
        shape.make(base, env_dir);
        EXPECT_EQ(open_env_place(env_dir), shape.expected(env_dir));
    }
}

} // namespace
} // namespace bundra::env
