/*
 * Checks a lock in a fixed order and returns the first problem as an error. `validate_lock` fills
 * two tables, first identifiers and exported symbols, in one pass over the projects, then tests
 * usages against the finished identifier table and sends the sources through `SourceCheck`, which
 * picks path, URL and digest checks by source kind. Digests are tested in blocks of bytes, and
 * versions by a quick scan that leaves unusual ones to the full parser. A bad version is only
 * logged and does not change the result.
 */
#include "core/lock/validate_lock.hpp"

#include "core/lock/log_targets.hpp"
#include "core/model/relative_path.hpp"

#include "platform/iri/iri.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version.hpp"
#include "platform/text/text_table.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace bundra::lock {
namespace {

using Result = std::expected<void, LockValidationError>;

// Both modes let relative components through, so a source may lie outside the lock's directory.
// They differ in whether the path may name a directory, which an archive path may not.
constexpr model::RelativePathCheckMode kDirectoryPath{.allow_relative_components = true, .allow_directory = true};
constexpr model::RelativePathCheckMode kFilePath{.allow_relative_components = true, .allow_directory = false};

Result check_path(const Project& project, std::string_view path, model::RelativePathCheckMode mode) {
    if (auto checked = model::check_unix_relative_path(path, mode); !checked)
        return std::unexpected(LockValidationError::invalid_source_path(project.name, std::move(checked.error())));
    return {};
}

Result check_url(const Project& project, std::string_view url) {
    // Checked here, so a bad URL fails the read; parsed only where a source is fetched.
    if (auto iri = platform::iri::Iri::check(url); !iri)
        return std::unexpected(LockValidationError::invalid_source_url(project.name, std::move(iri.error())));
    return {};
}

constexpr std::size_t kDigestHexDigits = 64;

// Sixteen bytes at a time: each digest is checked on every read.
using DigestBytes = unsigned char __attribute__((vector_size(16)));

// Whether `digest` is 64 lower-case hexadecimal digits.
bool is_lower_hex_digest(std::string_view digest) {
    // The length test has to come first: the loop reads exactly 64 bytes, in four blocks of 16,
    // whatever the view holds.
    if (digest.size() != kDigestHexDigits) return false;
    DigestBytes refused{};
    for (std::size_t at = 0; at < kDigestHexDigits; at += sizeof(DigestBytes)) {
        DigestBytes bytes;
        std::memcpy(&bytes, digest.data() + at, sizeof bytes);
        // Unsigned, so a byte below `0` or `a` wraps past the bound.
        const auto digit = (bytes - static_cast<unsigned char>('0')) <= 9;
        // `f` gives 5 and passes, `g` gives 6 and fails. `A` (0x41 - 0x61) wraps to 0xE0, so
        // capitals are refused.
        const auto letter = (bytes - static_cast<unsigned char>('a')) <= 5;
        // A vector comparison sets a lane to all ones where it holds and to zero elsewhere. The
        // negated union therefore marks bytes in neither range with 0xFF, and the marks add up
        // over the blocks.
        refused |= ~reinterpret_cast<DigestBytes>(digit | letter);
    }
    std::uint64_t halves[2];
    // Reading the 16 lanes as two words lets one test against zero cover them all; byte order
    // makes no difference to it.
    std::memcpy(halves, &refused, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

Result check_digest(const Project& project, std::string_view kind, std::string_view digest) {
    if (!is_lower_hex_digest(digest))
        return std::unexpected(LockValidationError::invalid_digest_format(kind, std::string(digest), project.name));
    return {};
}

// The location first, then the digest.
Result then_digest(Result location, const Project& project, std::string_view kind, std::string_view digest) {
    // The caller has already run the location check to build this argument. Its error passes on
    // unchanged and the digest is not looked at.
    if (!location) return location;
    return check_digest(project, kind, digest);
}

// One overload per source kind, so a kind that no overload accepts fails to compile at the
// `std::visit` call. The project is held by reference, only to name it in errors. Editable and git
// sources get no digest check.
struct SourceCheck {
    const Project& project;

    Result operator()(const Source::Editable& s) const { return check_path(project, s.editable, kDirectoryPath); }
    Result operator()(const Source::LocalSrc& s) const {
        return then_digest(check_path(project, s.src_path, kDirectoryPath), project,
                           LockValidationError::kProjectCanonicalDigest, s.checksum);
    }
    Result operator()(const Source::LocalKpar& s) const {
        return then_digest(check_path(project, s.kpar_path, kFilePath), project, LockValidationError::kKparDigest,
                           s.kpar_digest);
    }
    Result operator()(const Source::RemoteKpar& s) const {
        return then_digest(check_url(project, s.remote_kpar), project, LockValidationError::kKparDigest, s.kpar_digest);
    }
    Result operator()(const Source::IndexKpar& s) const {
        return then_digest(check_url(project, s.index_kpar), project, LockValidationError::kKparDigest, s.kpar_digest);
    }
    Result operator()(const Source::RemoteSrc& s) const {
        return then_digest(check_url(project, s.remote_src), project, LockValidationError::kProjectCanonicalDigest,
                           s.checksum);
    }
    Result operator()(const Source::RemoteGit& s) const { return check_url(project, s.remote_git); }
};

// Nineteen digits can pass the largest version number; eighteen never do.
constexpr std::size_t kMostPlainVersionDigits = 18;

// Whether `version` is plainly a release version: three numbers of at most eighteen digits without
// leading zeros, which the semantic-version parser always accepts. Anything else is left to it.
bool is_plain_release_version(std::string_view version) {
    std::size_t at = 0;
    for (int number = 1;; ++number) {
        const std::size_t start = at;
        while (at < version.size() && version[at] >= '0' && version[at] <= '9')
            ++at;
        const std::size_t digits = at - start;
        // A lone `0` is a valid number, so `0.1.2` passes while `01.1.2` does not.
        if (digits == 0 || digits > kMostPlainVersionDigits || (digits > 1 && version[start] == '0')) return false;
        if (number == 3) return at == version.size();
        if (at == version.size() || version[at] != '.') return false;
        ++at;
    }
}

void warn_unless_semantic_version(const Project& project) {
    if (is_plain_release_version(project.version)) return;
    if (auto version = platform::semver::Version::parse(project.version); !version)
        platform::log::warn(log_targets::lock, "invalid semantic version `{}` for project `{}`\n         {}",
                            project.version, project.name, version.error().message());
}

} // namespace

Result validate_lock(const Lock& lock) {
    if (lock.lock_version != kLockVersion)
        return std::unexpected(LockValidationError::unsupported_version(lock.lock_version));

    // Sized once: a lock's texts are many and short, so no node or string per text.
    std::size_t symbol_count = 0;
    // These sums count repeated texts too, so they are upper bounds for what the tables can come
    // to hold.
    std::size_t symbol_bytes = 0;
    std::size_t identifier_bytes = 0;
    for (const auto& project : lock.projects) {
        symbol_count += project.exports.size();
        for (const auto& symbol : project.exports)
            symbol_bytes += symbol.size();
        if (!project.identifiers.empty()) identifier_bytes += project.identifiers.front().size();
    }
    platform::text::TextTable<bool> first_identifiers(lock.projects.size(), identifier_bytes);
    platform::text::TextTable<bool> symbols(symbol_count, symbol_bytes);
    bool seen_without_identifier = false;
    for (const auto& project : lock.projects) {
        if (project.identifiers.empty()) {
            // A project without identifiers never enters the table, so no usage can be satisfied
            // by it. The second such project is the error.
            if (seen_without_identifier) return std::unexpected(LockValidationError::project_without_id(project.name));
            seen_without_identifier = true;
        } else if (!first_identifiers.try_emplace(project.identifiers.front()).second) {
            return std::unexpected(LockValidationError::project_id_collision(project.identifiers.front()));
        }
        // One table serves the whole lock, so a symbol listed twice by one project is refused just
        // like one shared by two projects.
        for (const auto& symbol : project.exports)
            if (!symbols.try_emplace(symbol).second) return std::unexpected(LockValidationError::name_collision(symbol));
    }

    // Asking for the level first saves scanning the versions when the warnings would be dropped.
    // The warnings come before the usage and source checks, so a lock refused there has still had
    // its versions checked.
    if (platform::log::enabled(platform::log::Level::Warn, log_targets::lock))
        for (const auto& project : lock.projects)
            warn_unless_semantic_version(project);

    // Needs its own pass, because a usage may name a project that stands later in the lock. Only
    // first identifiers count: a usage equal to a project's second identifier is unsatisfied.
    for (const auto& project : lock.projects)
        for (const auto& usage : project.usages)
            if (!first_identifiers.contains(usage))
                return std::unexpected(LockValidationError::unsatisfied_usage(std::string(usage), project.name));

    for (const auto& project : lock.projects)
        for (const auto& source : project.sources)
            if (auto checked = std::visit(SourceCheck{project}, source.variant); !checked) return checked;

    return {};
}

} // namespace bundra::lock
