/*
 * Looks up locations for the tests at the time of each call, with an environment variable taking
 * precedence over the build's macro.
 */
#include "tests/support/test_paths.hpp"

#include <cstdlib>

namespace {

const char* from_env_or(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset, so the fallback is used.
    return value != nullptr && *value != '\0' ? value : fallback;
}

} // namespace

const char* quarve_test_shared_dir() { return from_env_or("QUARVE_SHARED_DIR", QUARVE_DEFAULT_SHARED_DIR); }

const char* quarve_test_source_dir() { return from_env_or("QUARVE_SOURCE_DIR", QUARVE_DEFAULT_SOURCE_DIR); }

const char* quarve_test_python() { return QUARVE_PYTHON; }
