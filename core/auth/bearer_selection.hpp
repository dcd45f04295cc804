#pragma once

#include "core/auth/credential_blob.hpp"
#include "core/auth/credential_store.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/http_credential.hpp"

#include "platform/error/error.hpp"
#include "platform/time/instant.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::auth {

enum class CredentialOrigin { Env, Stored };

// The one bearer token of a `whoami` request; `name` is the environment label or the stored key.
struct WhoamiCredential {
    CredentialOrigin origin;
    std::string name;
    std::string token;
};

// Why no single token could be chosen for `whoami`.
class WhoamiCredentialError final : public platform::Error {
public:
    enum class Kind { AmbiguousWhoamiCredential, NoWhoamiCredential };

    static WhoamiCredentialError ambiguous(std::string url, std::string source_name,
                                           std::vector<std::string> candidates);
    static WhoamiCredentialError none(std::string url, std::string index);

    Kind kind() const { return kind_; }
    const std::string& url() const { return url_; }
    const std::string& source_name() const { return source_name_; }
    const std::vector<std::string>& candidates() const { return candidates_; }
    const std::string& index() const { return index_; }
    std::string message() const override;

private:
    explicit WhoamiCredentialError(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::string url_;
    std::string source_name_;
    std::vector<std::string> candidates_;
    std::string index_;
};

// The credential of one upload.
struct PublishCredential {
    enum class Kind { Stored, Env };
    Kind kind;
    std::optional<platform::time::Instant> expires_at; // Stored only
    std::string name;                                  // the stored key or the environment label
    std::string token;
};

// Why no single token could be chosen for `publish`. Stored candidates are bare keys; the
// message puts them in backquotes.
class PublishBearerError final : public platform::Error {
public:
    enum class Kind { AmbiguousPublishBearer, NoPublishBearer };

    static PublishBearerError ambiguous(CredentialOrigin origin, std::vector<std::string> candidates,
                                        std::string upload_url);
    static PublishBearerError none(std::string upload_url);

    Kind kind() const { return kind_; }
    CredentialOrigin origin() const { return origin_; }
    const std::vector<std::string>& candidates() const { return candidates_; }
    const std::string& upload_url() const { return upload_url_; }
    std::string message() const override;

private:
    explicit PublishBearerError(Kind kind) : kind_(kind) {}
    Kind kind_;
    CredentialOrigin origin_ = CredentialOrigin::Env;
    std::vector<std::string> candidates_;
    std::string upload_url_;
};

// Environment credentials first; stored ones only when none of those matches. Several matches
// within one source are accepted only when they carry the same token.
std::expected<WhoamiCredential, WhoamiCredentialError>
select_whoami_credential(const GlobCredentials<BearerCredential>& env, const std::vector<CredentialRecord>& stored,
                         std::string_view url, std::string_view index);

// As above; the store (when there is one) is read only when no environment credential matches,
// and a store that cannot be read counts as empty.
std::expected<PublishCredential, PublishBearerError>
publish_bearer_credential(std::string_view upload_url, const GlobCredentials<BearerCredential>& env,
                          const std::shared_ptr<const CredentialStore>& store);

} // namespace bundra::auth
