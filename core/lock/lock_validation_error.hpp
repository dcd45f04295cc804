#pragma once

#include "core/model/relative_path.hpp"

#include "platform/error/error.hpp"
#include "platform/iri/iri_parse_error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::lock {

// The first inconsistency that the lockfile's validation finds. The offending path or URL of a
// source is shown only through the cause; every other variant has none.
class LockValidationError final : public platform::Error {
public:
    enum class Kind {
        UnsupportedVersion,
        NameCollision,
        ProjectIdCollision,
        ProjectWithoutId,
        UnsatisfiedUsage,
        InvalidDigestFormat,
        InvalidSourcePath,
        InvalidSourceUrl,
    };

    // The labels of `invalid_digest_format`.
    static constexpr std::string_view kKparDigest = "kpar";
    static constexpr std::string_view kProjectCanonicalDigest = "project canonical";

    static LockValidationError unsupported_version(std::string version);
    // Symbols and identifiers come from a lock's packed lists: taken as views, copied here.
    static LockValidationError name_collision(std::string_view symbol);
    static LockValidationError project_id_collision(std::string_view identifier);
    static LockValidationError project_without_id(std::string name);
    static LockValidationError unsatisfied_usage(std::string usage, std::string name);
    static LockValidationError invalid_digest_format(std::string_view kind, std::string digest, std::string name);
    static LockValidationError invalid_source_path(std::string name, model::RelativePathError source);
    static LockValidationError invalid_source_url(std::string name, platform::iri::IriParseError source);

    Kind kind() const { return kind_; }
    // The version, symbol, identifier or project name the variant names first.
    const std::string& subject() const { return subject_; }
    // The usage of `UnsatisfiedUsage`, the digest of `InvalidDigestFormat`.
    const std::string& detail() const { return detail_; }
    std::string_view digest_kind() const { return digest_kind_; }

    std::string message() const override;
    const platform::Error* source() const override;

private:
    LockValidationError(Kind kind, std::string subject) : kind_(kind), subject_(std::move(subject)) {}

    Kind kind_;
    std::string subject_;
    std::string detail_;
    std::string_view digest_kind_;
    std::optional<model::RelativePathError> path_error_;
    std::optional<platform::iri::IriParseError> url_error_;
};

} // namespace bundra::lock
