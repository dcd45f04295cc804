/*
 * Builds the errors of lock validation and words them. Each factory sets the kind, the subject and
 * whatever extra fields that kind needs; `message` switches on the kind and reads those same
 * fields back, so a factory and its case must change together.
 */
#include "core/lock/lock_validation_error.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::lock {

LockValidationError LockValidationError::unsupported_version(std::string version) {
    return {Kind::UnsupportedVersion, std::move(version)};
}

LockValidationError LockValidationError::name_collision(std::string_view symbol) {
    return {Kind::NameCollision, std::string(symbol)};
}

LockValidationError LockValidationError::project_id_collision(std::string_view identifier) {
    return {Kind::ProjectIdCollision, std::string(identifier)};
}

LockValidationError LockValidationError::project_without_id(std::string name) {
    return {Kind::ProjectWithoutId, std::move(name)};
}

// The project's name becomes the subject although it comes second. Both arguments are strings, so
// swapping them would compile and only garble the message.
LockValidationError LockValidationError::unsatisfied_usage(std::string usage, std::string name) {
    LockValidationError error(Kind::UnsatisfiedUsage, std::move(name));
    error.detail_ = std::move(usage);
    return error;
}

LockValidationError LockValidationError::invalid_digest_format(std::string_view kind, std::string digest,
                                                               std::string name) {
    LockValidationError error(Kind::InvalidDigestFormat, std::move(name));
    // Kept as a view, not copied: the label must outlive the error, as the two constants of the
    // class do.
    error.digest_kind_ = kind;
    error.detail_ = std::move(digest);
    return error;
}

// The message names only the project; what is wrong with the path is told by the error stored
// here, which `source` returns.
LockValidationError LockValidationError::invalid_source_path(std::string name, model::RelativePathError source) {
    LockValidationError error(Kind::InvalidSourcePath, std::move(name));
    error.path_error_ = std::move(source);
    return error;
}

LockValidationError LockValidationError::invalid_source_url(std::string name, platform::iri::IriParseError source) {
    LockValidationError error(Kind::InvalidSourceUrl, std::move(name));
    error.url_error_ = std::move(source);
    return error;
}

std::string LockValidationError::message() const {
    switch (kind_) {
    case Kind::UnsupportedVersion:
        return fmt::format("lockfile version `{}` is not supported; regenerate it with a lock operation", subject_);
    case Kind::NameCollision:
        return fmt::format("symbol name `{}` is exported by more than one project in lockfile", subject_);
    case Kind::ProjectIdCollision:
        // The line break is part of the message, which therefore spans two lines.
        return fmt::format("project identifier `{}` is\nspecified by more than one project in lockfile", subject_);
    case Kind::ProjectWithoutId: return fmt::format("project `{}` does not have an identifier", subject_);
    case Kind::UnsatisfiedUsage:
        return fmt::format("unsatisfied usage `{}` for project `{}` in lockfile", detail_, subject_);
    case Kind::InvalidDigestFormat:
        return fmt::format("invalid format of {} digest `{}` for project `{}` in lockfile", digest_kind_, detail_,
                           subject_);
    case Kind::InvalidSourcePath:
        return fmt::format("invalid source path provided for project `{}` in lockfile", subject_);
    case Kind::InvalidSourceUrl:
        return fmt::format("invalid source URL provided for project `{}` in lockfile", subject_);
    }
    // Every kind returns inside the switch. It has no `default`, so compilers that warn about
    // unhandled enumerators can point out a new kind.
    platform::unreachable("lock validation error kind");
}

const platform::Error* LockValidationError::source() const {
    // No factory sets both errors, so the order of the tests does not matter. The pointer leads
    // into this object and must not be used after it is gone.
    if (path_error_) return &*path_error_;
    if (url_error_) return &*url_error_;
    return nullptr;
}

} // namespace bundra::lock
