#include "platform/keyring/secret_service_backend.hpp"

#include "platform/lazy_load/lazy_library.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace platform::keyring {
namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {
        "org.bundra.Credential",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"username", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &value;
}

KeyringFailure failure_from(GError* error) {
    std::string detail = error->message != nullptr ? error->message : "unknown error";
    KeyringFailure::Kind kind = KeyringFailure::Kind::PlatformFailure;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        kind = KeyringFailure::Kind::NoStorageAccess;
    else if (error->domain == SECRET_ERROR)
        kind = KeyringFailure::Kind::Other;
    g_error_free(error);
    return KeyringFailure(kind, std::move(detail));
}

bool set_and_not_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool bus_socket_in(const char* directory_variable, const char* below = "") {
    const char* directory = std::getenv(directory_variable);
    if (directory == nullptr || *directory == '\0') return false;
    const std::string path = std::string(directory) + below + "/bus";
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Whether GLib could find a session bus, by the places it looks: the address in
// DBUS_SESSION_BUS_ADDRESS, a `bus` socket in the user's runtime directory (XDG_RUNTIME_DIR, else
// the cache directory), else an autolaunch, which needs an X11 display. Where none is there, as on
// most servers and build machines, loading libsecret and GLib (a dozen libraries) would only learn
// that, at a cost of several milliseconds to every command that meets a 401 or 404.
// Without HOME GLib reads the account's home directory, which is left to it.
bool session_bus_may_exist() {
    return set_and_not_empty("DBUS_SESSION_BUS_ADDRESS") || set_and_not_empty("DISPLAY") ||
           bus_socket_in("XDG_RUNTIME_DIR") || bus_socket_in("XDG_CACHE_HOME") || !set_and_not_empty("HOME") ||
           bus_socket_in("HOME", "/.cache");
}

// libsecret and GLib load on first use: every call opens them, and checks them, before it
// calls either. Without them, or without a session bus, there is no keyring service at all.
std::expected<void, KeyringFailure> open_libsecret() {
    if (!session_bus_may_exist())
        return std::unexpected(
            KeyringFailure(KeyringFailure::Kind::PlatformFailure,
                           "no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS and DISPLAY are not set, and the runtime "
                           "directory holds no `bus`)"));
    auto loaded = lazy_load::load_lazy_library(lazy_load::LazyLibrary::Secret);
    if (!loaded) return std::unexpected(KeyringFailure(KeyringFailure::Kind::PlatformFailure, loaded.error().message()));
    return {};
}

} // namespace

std::expected<std::optional<std::string>, KeyringFailure> SecretServiceBackend::get(std::string_view service,
                                                                                    std::string_view user) {
    if (auto opened = open_libsecret(); !opened) return std::unexpected(std::move(opened.error()));
    const std::string s(service), u(user);
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(failure_from(error));
    if (secret == nullptr) return std::optional<std::string>{};
    std::string value(secret);
    secret_password_free(secret);
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
        return std::unexpected(KeyringFailure(KeyringFailure::Kind::BadEncoding, ""));
    return std::optional<std::string>(std::move(value));
}

std::expected<void, KeyringFailure> SecretServiceBackend::set(std::string_view service, std::string_view user,
                                                              std::string_view secret) {
    if (auto opened = open_libsecret(); !opened) return std::unexpected(std::move(opened.error()));
    const std::string s(service), u(user), value(secret);
    const std::string label = s + " (" + u + ")";
    GError* error = nullptr;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                               "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(failure_from(error));
    return {};
}

std::expected<void, KeyringFailure> SecretServiceBackend::remove(std::string_view service, std::string_view user) {
    if (auto opened = open_libsecret(); !opened) return std::unexpected(std::move(opened.error()));
    const std::string s(service), u(user);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(failure_from(error));
    return {};
}

} // namespace platform::keyring
