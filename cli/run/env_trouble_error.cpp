/*
 * Turns a failure to open the environment into the error a run reports. Without a hint the
 * original error passes through with its type; with one, the chain is rebuilt from its texts as
 * `CommandError`s, so the original types are gone.
 */
#include "cli/run/env_trouble_error.hpp"

#include "cli/commands/command_error.hpp"
#include "core/env/env_place_trouble.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace bundra::cli {
namespace {

// `error` with its chain shown as before, "hint: {hint}" under its last line.
platform::ErrorPtr with_hint_under_chain(const platform::Error& error, std::string_view hint) {
    std::vector<std::string> texts{error.message()};
    for (std::string& cause : platform::shown_cause_texts(error))
        texts.push_back(std::move(cause));
    // The list starts with the error's own message, so `back()` is valid even when there are no
    // causes.
    texts.back() += fmt::format("\n  hint: {}", hint);
    platform::ErrorPtr chain;
    // Each error takes its cause when it is made, so the chain grows from the innermost out: texts
    // A, B, C give C, then B over C, then A over B.
    for (auto text = texts.rbegin(); text != texts.rend(); ++text)
        chain = platform::make_error<CommandError>(std::move(*text), std::move(chain));
    return chain;
}

} // namespace

platform::ErrorPtr env_trouble_error(env::EnvMetadataReadError error) {
    // Asked before the move below, which gives the error away.
    const auto hint = env::env_trouble_hint(error);
    if (!hint) return platform::error_ptr(std::move(error));
    return with_hint_under_chain(error, *hint);
}

} // namespace bundra::cli
