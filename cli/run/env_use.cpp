#include "cli/run/env_use.hpp"

#include "platform/iri/iri.hpp"

#include <type_traits>

namespace bundra::cli {
namespace {

// A usage change reads the environment when it relocks (its resolver looks there first) and
// writes it when it syncs after; `--no-lock` does neither.
template <class C>
bool usage_change_uses_env(const C& change) {
    return !change.flags.no_lock;
}

// `info` looks in the environment only for a project it resolves by IRI; the current project
// and a path are read where they are.
bool info_uses_env(const command_args::Info& info) {
    if (info.iri) return true;
    return info.auto_location && platform::iri::Iri::check(*info.auto_location).has_value();
}

} // namespace

bool command_uses_env(const Commands& command) {
    return std::visit(
        []<class C>(const C& args) -> bool {
            if constexpr (std::is_same_v<C, command_args::Add> || std::is_same_v<C, command_args::Remove>)
                return usage_change_uses_env(args);
            else if constexpr (std::is_same_v<C, command_args::Experimental>)
                return std::visit([](const auto& change) { return usage_change_uses_env(change); }, args.command);
            else if constexpr (std::is_same_v<C, command_args::Lock> || std::is_same_v<C, command_args::Sync> ||
                               std::is_same_v<C, command_args::Env>)
                return true;
            else if constexpr (std::is_same_v<C, command_args::Info>)
                return info_uses_env(args);
            else if constexpr (std::is_same_v<C, command_args::Sources>)
                return args.sources_options.deps != DependencyScope::None;
            else
                return false;
        },
        command);
}

} // namespace bundra::cli
