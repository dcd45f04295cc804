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

constexpr model::RelativePathCheckMode kDirectoryPath{.allow_relative_components = true, .allow_directory = true};
constexpr model::RelativePathCheckMode kFilePath{.allow_relative_components = true, .allow_directory = false};

Result check_path(const Project& project, std::string_view path, model::RelativePathCheckMode mode) {
    if (auto checked = model::check_unix_relative_path(path, mode); !checked)
        return std::unexpected(LockValidationError::invalid_source_path(project.name, std::move(checked.error())));
    return {};
}

// Sixteen bytes at a time; compared as signed bytes (the comparisons SSE2 has), all bits set where
// true.
using UrlBytes = unsigned char __attribute__((vector_size(16)));
using SignedUrlBytes = signed char __attribute__((vector_size(16)));

// Where a byte lies in [low, low + count): moved so that the range starts at the least signed
// byte, one signed comparison.
UrlBytes in_range(UrlBytes bytes, unsigned char low, unsigned char count) {
    const auto moved = reinterpret_cast<SignedUrlBytes>(bytes + static_cast<unsigned char>(0x80 - low));
    return reinterpret_cast<UrlBytes>(moved < static_cast<signed char>(count - 0x80));
}

// Whether every byte of `text` (16 bytes or more) is an ASCII letter or digit, or one of `-._~/:`.
bool all_plain_url_bytes(std::string_view text) {
    UrlBytes refused{};
    const auto look_at = [&](std::size_t at) {
        UrlBytes bytes;
        std::memcpy(&bytes, text.data() + at, sizeof bytes);
        // `-./0123456789:` is one range; letters of either case are one once folded to lower case.
        const UrlBytes plain = in_range(bytes | static_cast<unsigned char>(0x20), 'a', 26) |
                               in_range(bytes, '-', ':' - '-' + 1) |
                               reinterpret_cast<UrlBytes>(bytes == '_') | reinterpret_cast<UrlBytes>(bytes == '~');
        refused |= ~plain;
    };
    std::size_t at = 0;
    for (; at + sizeof(UrlBytes) < text.size(); at += sizeof(UrlBytes))
        look_at(at);
    look_at(text.size() - sizeof(UrlBytes)); // the last block, overlapping the one before
    std::uint64_t halves[2];
    std::memcpy(halves, &refused, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// Whether `url` has the shape the index and the resolver write: `http://` or `https://`, a host
// of letters, digits and `-._~`, an optional port of digits, and a path of the same bytes, `/` and
// `:`. Every such text is a plain ASCII IRI, which the full check accepts; anything else is left
// to that check.
bool is_plain_http_url(std::string_view url) {
    std::size_t at;
    if (url.starts_with("http://"))
        at = 7;
    else if (url.starts_with("https://"))
        at = 8;
    else
        return false;
    if (url.size() < 16 || url.size() > platform::iri::Iri::kMostBytes || !all_plain_url_bytes(url)) return false;
    // The authority runs to the first `/`: the host, then digits only after its first colon.
    const std::string_view authority = url.substr(at, url.find('/', at) - at);
    const std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return true;
    return std::all_of(authority.begin() + static_cast<std::ptrdiff_t>(colon) + 1, authority.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

Result check_url(const Project& project, std::string_view url) {
    // Checked here, so a bad URL fails the read; parsed only where a source is fetched.
    if (is_plain_http_url(url)) return {};
    if (auto iri = platform::iri::Iri::check(url); !iri)
        return std::unexpected(LockValidationError::invalid_source_url(project.name, std::move(iri.error())));
    return {};
}

constexpr std::size_t kDigestHexDigits = 64;

// Sixteen bytes at a time: each digest is checked on every read.
using DigestBytes = unsigned char __attribute__((vector_size(16)));

// Whether `digest` is 64 lower-case hexadecimal digits.
bool is_lower_hex_digest(std::string_view digest) {
    if (digest.size() != kDigestHexDigits) return false;
    DigestBytes refused{};
    for (std::size_t at = 0; at < kDigestHexDigits; at += sizeof(DigestBytes)) {
        DigestBytes bytes;
        std::memcpy(&bytes, digest.data() + at, sizeof bytes);
        // Unsigned, so a byte below `0` or `a` wraps past the bound.
        const auto digit = (bytes - static_cast<unsigned char>('0')) <= 9;
        const auto letter = (bytes - static_cast<unsigned char>('a')) <= 5;
        refused |= ~reinterpret_cast<DigestBytes>(digit | letter);
    }
    std::uint64_t halves[2];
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
    if (!location) return location;
    return check_digest(project, kind, digest);
}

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

    // Sized once, over views into the lock: its texts are many and short, so no node or copy per text.
    std::size_t symbol_count = 0;
    for (const auto& project : lock.projects)
        symbol_count += project.exports.size();
    platform::text::TextViewSet first_identifiers(lock.projects.size());
    platform::text::TextViewSet symbols(symbol_count);
    bool seen_without_identifier = false;
    for (const auto& project : lock.projects) {
        if (project.identifiers.empty()) {
            if (seen_without_identifier) return std::unexpected(LockValidationError::project_without_id(project.name));
            seen_without_identifier = true;
        } else if (!first_identifiers.insert(project.identifiers.front())) {
            return std::unexpected(LockValidationError::project_id_collision(project.identifiers.front()));
        }
        for (const auto& symbol : project.exports)
            if (!symbols.insert(symbol)) return std::unexpected(LockValidationError::name_collision(symbol));
    }

    if (platform::log::enabled(platform::log::Level::Warn, log_targets::lock))
        for (const auto& project : lock.projects)
            warn_unless_semantic_version(project);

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
