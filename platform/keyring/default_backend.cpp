/*
 * Keeps one shared keyring behind a mutex, made on first request.
 */
#include "platform/keyring/default_backend.hpp"

#include "platform/keyring/secret_service_backend.hpp"

#include <mutex>
#include <utility>

namespace platform::keyring {
namespace {

std::mutex g_mutex;
std::shared_ptr<Backend> g_backend;

} // namespace

std::shared_ptr<Backend> default_backend() {
    std::lock_guard lock(g_mutex);
    if (!g_backend) g_backend = std::make_shared<SecretServiceBackend>();
    return g_backend;
}

ScopedBackendForTesting::ScopedBackendForTesting(std::shared_ptr<Backend> backend) {
    std::lock_guard lock(g_mutex);
    // previous_ is null if no backend was made yet; restoring it then lets the next
    // default_backend() create one.
    previous_ = std::exchange(g_backend, std::move(backend));
}

ScopedBackendForTesting::~ScopedBackendForTesting() {
    std::lock_guard lock(g_mutex);
    // Nested guards must end in reverse order, or an older backend returns.
    g_backend = std::move(previous_);
}

} // namespace platform::keyring
