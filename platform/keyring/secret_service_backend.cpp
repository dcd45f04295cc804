#include "platform/keyring/secret_service_backend.hpp"

#include "platform/lazy_load/lazy_library.hpp"

#include <libsecret/secret.h>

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

// libsecret and GLib load on first use: every call opens them, and checks them, before it
// calls either. Without them there is no keyring service at all.
std::expected<void, KeyringFailure> open_libsecret() {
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
