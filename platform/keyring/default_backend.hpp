#pragma once

#include "platform/keyring/backend.hpp"

#include <memory>

namespace platform::keyring {

// The keyring of this process: the Secret Service backend, unless a test put another in place.
std::shared_ptr<Backend> default_backend();

// Tests only: makes `backend` the process's keyring for the life of the guard.
class ScopedBackendForTesting {
public:
    explicit ScopedBackendForTesting(std::shared_ptr<Backend> backend);
    ~ScopedBackendForTesting();
    ScopedBackendForTesting(const ScopedBackendForTesting&) = delete;
    ScopedBackendForTesting& operator=(const ScopedBackendForTesting&) = delete;

private:
    std::shared_ptr<Backend> previous_;
};

} // namespace platform::keyring
