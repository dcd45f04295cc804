#include "core/env/env_stage.hpp"

#include "core/env/held_env_dir.hpp"
#include "platform/fs/descriptor_path.hpp"
#include "platform/fs/path.hpp"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace bundra::env {
namespace {

// The directory holding the environment at `env_path`, and the prefix of the stages beside it.
struct BesideEnv {
    platform::fs::HeldDir parent;
    std::string prefix;
};

std::optional<BesideEnv> hold_beside_env(std::string_view env_path) {
    const auto name = platform::fs::file_name(env_path);
    if (!name) return std::nullopt;
    auto parent = platform::fs::HeldDir::open(platform::fs::parent(env_path).value_or(""));
    if (!parent) return std::nullopt;
    std::string prefix = (name->starts_with('.') ? "" : ".") + std::string(*name) + ".stage-";
    return BesideEnv{std::move(*parent), std::move(prefix)};
}

// The stage as a path that resolves through its descriptor, whatever its names become; its own
// path where the system shows no descriptors as paths.
std::string held_path_of(const platform::fs::StageDir& stage) {
    std::string held = platform::fs::descriptor_path(stage.dir().fd());
    struct stat by_descriptor {};
    struct stat opened {};
    if (::stat(held.c_str(), &by_descriptor) == 0 && ::fstat(stage.dir().fd(), &opened) == 0 &&
        by_descriptor.st_dev == opened.st_dev && by_descriptor.st_ino == opened.st_ino)
        return held;
    return stage.path();
}

} // namespace

EnvStage::EnvStage(platform::fs::HeldDir parent, std::string prefix)
    : parent_(std::move(parent)), prefix_(std::move(prefix)), area_([this] { return made_path(); }) {}

std::string EnvStage::made_path() {
    auto stage = platform::fs::StageDir::create(parent_, prefix_);
    if (!stage) return {};
    return held_path_of(dir_.emplace(std::move(*stage)));
}

std::unique_ptr<EnvStage> open_env_stage(const LocalDirectoryEnvironment& env) {
    // A refused or unusable environment directory fails the installs with their own errors.
    auto root = held_env_dir(env);
    if (!root) return nullptr;
    platform::fs::remove_abandoned_stages(**root, kEnvStagePrefix);
    // What a sync killed before its environment existed left beside it.
    if (auto beside = hold_beside_env(env.root)) platform::fs::remove_abandoned_stages(beside->parent, beside->prefix);
    auto held = (*root)->duplicate();
    if (!held) return nullptr;
    return std::make_unique<EnvStage>(std::move(*held), std::string(kEnvStagePrefix));
}

std::unique_ptr<EnvStage> open_stage_beside_new_env(std::string_view env_path) {
    auto beside = hold_beside_env(env_path);
    if (!beside) return nullptr;
    platform::fs::remove_abandoned_stages(beside->parent, beside->prefix);
    return std::make_unique<EnvStage>(std::move(beside->parent), std::move(beside->prefix));
}

} // namespace bundra::env
