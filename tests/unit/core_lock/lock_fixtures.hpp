/*
 * Builds small lock values for tests and captures log output while a test runs. The source helpers
 * wrap one source kind each, with a default digest and, for archives, a default size of 10, so a
 * test spells out just what it checks. Their results go into the `sources` of a project, and the
 * projects go into a lock.
 */
#pragma once

#include "core/lock/lock.hpp"

#include "platform/log/capture_logger.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bundra::lock::testing {

// Well-formed digests: 64 small hexadecimal digits.
inline const std::string kDigestA(64, 'a');
inline const std::string kDigestB(64, 'b');
// 63 digits and a final `0` give the same length of 64, but a text that isn't one digit repeated.
inline const std::string kDigestC = std::string(63, 'c') + "0";

// A project with the given name, version 1.0.0 and first identifier `urn:x:{name}`.
inline Project project(std::string name, std::vector<std::string> usages = {}) {
    Project p;
    // Copied rather than moved, because the identifier below still reads `name`.
    p.name = name;
    p.version = "1.0.0";
    p.identifiers = {"urn:x:" + name};
    p.usages = std::move(usages);
    return p;
}

inline Source editable(std::string path) { return Source{Source::Editable{std::move(path)}}; }
inline Source local_src(std::string path, std::string checksum = kDigestA) {
    return Source{Source::LocalSrc{std::move(path), std::move(checksum)}};
}
inline Source local_kpar(std::string path, std::uint64_t size = 10, std::string digest = kDigestA) {
    return Source{Source::LocalKpar{std::move(path), size, std::move(digest)}};
}
inline Source remote_kpar(std::string url, std::uint64_t size = 10, std::string digest = kDigestA) {
    return Source{Source::RemoteKpar{std::move(url), size, std::move(digest)}};
}
inline Source index_kpar(std::string url, std::uint64_t size = 10, std::string digest = kDigestA) {
    return Source{Source::IndexKpar{std::move(url), size, std::move(digest)}};
}
inline Source remote_src(std::string url, std::string checksum = kDigestA) {
    return Source{Source::RemoteSrc{std::move(url), std::move(checksum)}};
}
inline Source remote_git(std::string url) { return Source{Source::RemoteGit{std::move(url)}}; }

// Starts from `new_lock()`, so what isn't a project stays as in a fresh lock.
inline Lock lock_of(std::vector<Project> projects) {
    Lock lock = new_lock();
    lock.projects = std::move(projects);
    return lock;
}

// Captures every record for the life of the scope, up to `filter`.
class CapturedLog {
public:
    explicit CapturedLog(platform::log::LevelFilter filter = platform::log::LevelFilter::Trace)
        : scope_(logger_, filter) {}
    std::vector<platform::log::CaptureLogger::Entry> entries() const { return logger_->entries(); }
    std::vector<std::string> messages() const { return logger_->messages(); }

private:
    // Declared before `scope_`, whose constructor takes it: members are initialised in the order
    // they are declared.
    std::shared_ptr<platform::log::CaptureLogger> logger_ = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope_;
};

} // namespace bundra::lock::testing
