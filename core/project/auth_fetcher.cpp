/*
 * Sends GET requests through the authentication policy, and can start them before they are needed.
 * The prefetch methods build the first attempt in `first_attempt` and hand it to the client, with
 * a follow-up object that makes later attempts as answers arrive. `get`, `get_streaming` and
 * `open` run the full sequence through `send_with_auth`. Both sides share a mutex-guarded store of
 * parsed URLs: asking ahead leaves a parse there, and sending takes it out.
 */
#include "core/project/auth_fetcher.hpp"

#include "core/auth/credential_transport.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/send_with_auth.hpp"
#include "core/project/client_fetcher.hpp"

namespace bundra::project {

using platform::http::HttpError;
using platform::http::Method;

namespace {

std::expected<ResponseHead, HttpError> head_of(const auth::SendResult& response) {
    if (!response) return std::unexpected(response.error());
    return response_head(*response);
}

} // namespace

auth::CheckedUrl AuthFetcher::CheckedUrls::kept_or_parsed(const std::string& url) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = kept_.find(url); found != kept_.end()) return found->second;
    }
    // The parse runs without the lock, so other threads are not held up. Two threads may parse the
    // same URL at once; `try_emplace` keeps the first result, and both are equal.
    auth::CheckedUrl checked = auth::CheckedUrl::of(url);
    const std::lock_guard lock(mutex_);
    // Clearing everything keeps the map within its bound and costs only new parses. With 4096 URLs
    // kept, the next new one empties the map and is then its single entry.
    if (kept_.size() >= kMaxKept) kept_.clear();
    kept_.try_emplace(url, checked);
    return checked;
}

auth::CheckedUrl AuthFetcher::CheckedUrls::taken_or_parsed(const std::string& url) {
    {
        const std::lock_guard lock(mutex_);
        if (auto found = kept_.find(url); found != kept_.end()) {
            // The value is moved out before `erase` destroys the entry. A later request for the
            // same URL parses it again.
            auth::CheckedUrl checked = std::move(found->second);
            kept_.erase(found);
            return checked;
        }
    }
    return auth::CheckedUrl::of(url);
}

void AuthFetcher::CheckedUrls::drop(const std::string& url) {
    const std::lock_guard lock(mutex_);
    kept_.erase(url);
}

std::size_t AuthFetcher::CheckedUrls::size() const {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

std::expected<platform::http::Response, HttpError> AuthFetcher::get(const std::string& url,
                                                                    std::string_view accept) const {
    return auth::send_with_auth(
        *policy_, client_,
        auth::request_factory(Method::Get, checked_->taken_or_parsed(auth::url_for_transport(url)), std::string(accept)));
}

std::expected<ResponseHead, HttpError> AuthFetcher::get_streaming(const std::string& url, std::string_view accept,
                                                                  const ChunkSink& sink,
                                                                  const platform::http::StartSink& start) const {
    // `start` goes in by address, so the factory must not outlive this call; it is a local that is
    // used up by the send below.
    const auto factory = auth::with_body_sink(
        auth::request_factory(Method::Get, checked_->taken_or_parsed(auth::url_for_transport(url)), std::string(accept)),
        sink, &start);
    return head_of(auth::send_with_auth(*policy_, client_, factory));
}

std::expected<platform::http::Response, HttpError> AuthFetcher::open(const std::string& url,
                                                                     std::string_view accept) const {
    return auth::send_with_auth(*policy_, client_,
                                auth::with_unread_body(auth::request_factory(
                                    Method::Get, checked_->taken_or_parsed(auth::url_for_transport(url)),
                                    std::string(accept))));
}

// Both halves of a request made ahead have to go: the kept parse here and the request in the
// client.
void AuthFetcher::abandon_prefetch(const std::string& url) const {
    checked_->drop(url);
    client_.abandon_prefetch(url);
}

std::size_t AuthFetcher::checked_urls_kept() const { return checked_->size(); }

} // namespace bundra::project

namespace bundra::project {

namespace {

// The attempts `send_with_auth` makes after the first one, made ahead as the answers come in: the
// same requests, decided alike, each only once the answer before it asks for it.
class AttemptsAhead final : public platform::http::AheadFollowUp {
public:
    // The initialisers depend on order. `attempts_` is built from `*policy_`, because the
    // parameter has been moved from by then, and it reads `url.text` before `factory_` takes the
    // URL by move.
    AttemptsAhead(std::shared_ptr<const auth::AuthPolicy> policy, auth::CheckedUrl url, std::string accept)
        : policy_(std::move(policy)), attempts_(*policy_, url.text),
          factory_(auth::request_factory(Method::Get, std::move(url), std::move(accept))) {}

    std::optional<platform::http::Request> after(int status, const platform::http::Client& client) override {
        // The status of the last answer decides whether another attempt follows; none ends the
        // sequence.
        const std::optional<auth::AuthAttempt> attempt = attempts_.after(status);
        if (!attempt) return std::nullopt;
        auto request = auth::attempt_request(*attempt, factory_(client));
        if (!request) return std::nullopt; // the send meets the same refusal
        return std::move(*request);
    }

private:
    // Shared ownership keeps the policy alive for as long as the client holds this object, even
    // past the fetcher. It must stay declared before `attempts_`, since members are initialised in
    // declaration order.
    std::shared_ptr<const auth::AuthPolicy> policy_;
    auth::AuthAttempts attempts_;
    auth::RequestFactory factory_;
};

} // namespace

// The first attempt of `get`, which always goes without credentials but for those in the URL's
// user information; none where `get` would leave that user information behind (it says so then).
std::optional<AuthFetcher::Ahead> AuthFetcher::first_attempt(const std::string& url, std::string_view accept) const {
    // Keeps the parse rather than taking it, because the same URL may pass here several times, for
    // instance from `starts_ahead` and then `prefetch`.
    auth::CheckedUrl checked = checked_->kept_or_parsed(url);
    if (checked.parsed && (!checked.parsed->username().empty() || !checked.parsed->password().empty()) &&
        !auth::may_carry_credentials(*checked.parsed))
        return std::nullopt;
    auto request = auth::request_factory(Method::Get, checked, std::string(accept))(client_).build();
    // A request that cannot be built is simply not made ahead; the error is left for the real send
    // to report.
    if (!request) return std::nullopt;
    Ahead ahead{std::move(*request), nullptr};
    // Matched as `send_with_auth` matches it: the URL as the parser writes it.
    if (may_follow(checked.text))
        ahead.follow_up = std::make_shared<AttemptsAhead>(policy_, std::move(checked), std::string(accept));
    return ahead;
}

// Whether an answer may call for another attempt: a URL glob matches, or a stored credential may.
bool AuthFetcher::may_follow(const std::string& url) const {
    using Match = auth::CredentialMatch<auth::HttpCredential>;
    // Checks the URL globs first, since a match there settles the answer without looking at stored
    // credentials.
    if (auth::match_env_credentials(policy_->url_credentials(), url).kind != Match::Kind::None) return true;
    if (const auto* stored = policy_->stored_credentials_if_read())
        return auth::match_stored_credentials(*stored, url).kind !=
               auth::CredentialMatch<auth::StoredCredential>::Kind::None;
    // When the stored credentials have not been read, having a store is enough for a yes, and no
    // read is forced here. A needless yes costs little, as the follow-up can still decide that no
    // attempt is due.
    return policy_->store() != nullptr;
}

bool AuthFetcher::prefetch(const std::string& url, std::string_view accept) const {
    auto ahead = first_attempt(url, accept);
    // With no first attempt there is nothing to start, and the answer is true; false comes only
    // from the client.
    return !ahead || client_.prefetch(ahead->request, std::move(ahead->follow_up));
}

void AuthFetcher::prefetch_open(const std::string& url, std::string_view accept) const {
    if (auto ahead = first_attempt(url, accept)) client_.prefetch_open(ahead->request, std::move(ahead->follow_up));
}

bool AuthFetcher::starts_ahead(const std::string& url, std::string_view accept) const {
    // A limit of zero answers at once, before the URL is parsed or kept.
    return client_.settings().max_requests_ahead > 0 && first_attempt(url, accept).has_value();
}

void AuthFetcher::prefetch_download(const std::string& url, std::string_view accept, std::uint64_t max_bytes) const {
    // Where there is no first attempt, nothing is started and nothing is reported.
    if (auto ahead = first_attempt(url, accept))
        client_.prefetch_to_file(ahead->request, max_bytes, std::move(ahead->follow_up));
}

} // namespace bundra::project
