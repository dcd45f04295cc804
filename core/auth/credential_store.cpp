/*
 * Works out where the credential store's lock file lives and builds the settings that the locking
 * code uses. The path comes from the environment first and the user database second, and a
 * directory whose name is not valid UTF-8 is passed over. Opening the store computes settings
 * only, so a keyring or lock file problem shows up later, when the store is used.
 */
#include "core/auth/credential_store.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace bundra::auth {

namespace {

// An empty variable counts as unset. The value is copied because a later change to the environment
// may invalidate the pointer from getenv.
std::optional<std::string> usable_env_dir(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_dir() {
    if (auto home = usable_env_dir("HOME")) return home;
    const long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, so a fixed size takes over. The strings
    // that `entry` points to live in this buffer, which must outlast the copy made at the end.
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is reported as a zero result with `found` left null, so both have to
    // be tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return std::nullopt;
    return std::string(found->pw_dir);
}

// XDG: an unset, empty or relative XDG_DATA_HOME means ~/.local/share.
std::optional<std::string> data_dir() {
    if (auto xdg = usable_env_dir("XDG_DATA_HOME"); xdg && xdg->front() == '/') return xdg;
    if (auto home = home_dir()) return *home + "/.local/share";
    return std::nullopt;
}

bool usable(const std::optional<std::string>& dir) { return dir && platform::text::is_valid_utf8(*dir); }

} // namespace

std::expected<std::string, CredentialStoreError> credential_store_lock_path() {
    // If XDG_DATA_HOME is absolute but not UTF-8, the path falls to `.bundra` under the home
    // directory, not to ~/.local/share, because data_dir() has already made its choice.
    if (auto data = data_dir(); usable(data)) return *data + "/bundra/credentials.lock";
    if (auto home = home_dir(); usable(home)) return *home + "/.bundra/credentials.lock";
    return std::unexpected(CredentialStoreError::no_lock_dir());
}

std::expected<CredentialStore, CredentialStoreError> open_credential_store() {
    if (std::getenv(test_credential_store_variable) != nullptr) {
        return std::unexpected(CredentialStoreError::backend_denied(platform::make_error<platform::MessageError>(
            fmt::format("{} is set, but this build does not support the\ntest credential store",
                        test_credential_store_variable))));
    }
    auto path = credential_store_lock_path();
    if (!path) return std::unexpected(path.error());
    return CredentialStore{std::move(*path)};
}

} // namespace bundra::auth
