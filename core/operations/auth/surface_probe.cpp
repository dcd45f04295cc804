/*
 * Tries a login token against an index's read surface and its API and notes what each answered. A
 * clear acceptance or rejection goes into the shared results, while redirects, rate limits, failed
 * requests and odd statuses go to the reporter and leave the results as they were. The read
 * surface is asked anonymously first, and one that answers without credentials ends its probe with
 * no trace in either place.
 */
#include "core/operations/auth/surface_probe.hpp"

#include "core/operations/auth/probe_request.hpp"
#include "core/operations/auth/probe_response.hpp"
#include "platform/http/status_text.hpp"

#include <optional>

namespace bundra::operations {
namespace {

using platform::http::Method;
using platform::http::Response;

bool in_range(int status, int low, int high) { return status >= low && status <= high; }

void report(LoginReporter& reporter, LoginEvent::Variant event) { reporter.report(LoginEvent{std::move(event)}); }

void report_unexpected_status(LoginReporter& reporter, auth::ProbeSurface surface, int status) {
    report(reporter, LoginEvent::ProbeFailed{surface, "unexpected status " + platform::http::status_text(status)});
}

void classify_authenticated_read(const Response& response, std::vector<std::string> schemes, ProbeResults& results,
                                 LoginReporter& reporter) {
    const int status = response.status;
    // The 429 test must stay ahead of the 4xx one, or a rate limit would be recorded as a
    // rejection of the token.
    if (in_range(status, 300, 399)) {
        report(reporter, LoginEvent::Redirected{auth::ProbeSurface::Read, location_header_text(response)});
    } else if (status == 429) {
        report(reporter, LoginEvent::RateLimited{auth::ProbeSurface::Read});
    } else if (in_range(status, 200, 299)) {
        results.accepted.push_back(auth::ProbeSurface::Read);
    } else if (in_range(status, 400, 499)) {
        results.rejected.push_back({auth::ProbeSurface::Read, static_cast<std::uint16_t>(status)});
        // `schemes` already holds what the anonymous answer announced, and known names are
        // skipped: Basic from the first answer and Basic plus Bearer from the second give Basic,
        // Bearer. The list reaches the results only on a rejection.
        collect_challenge_schemes(response, schemes);
        results.challenge_schemes = std::move(schemes);
    } else {
        report_unexpected_status(reporter, auth::ProbeSurface::Read, status);
    }
}

} // namespace

void probe_index_surface(const platform::http::Client& probe_client, std::string_view index_json_url,
                         const std::string& token, ProbeResults& results, LoginReporter& reporter) {
    auto anonymous = send_probe_request(probe_client, Method::Head, index_json_url, std::nullopt);
    if (!anonymous) return report(reporter, LoginEvent::ProbeFailed{auth::ProbeSurface::Read, anonymous.error()});
    const int status = anonymous->status;
    if (in_range(status, 300, 399))
        return report(reporter, LoginEvent::Redirected{auth::ProbeSurface::Read, location_header_text(*anonymous)});
    if (in_range(status, 200, 299)) return; // public: it cannot tell a good token from a bad one
    if (status == 429) return report(reporter, LoginEvent::RateLimited{auth::ProbeSurface::Read});
    if (!in_range(status, 400, 499)) return report_unexpected_status(reporter, auth::ProbeSurface::Read, status);

    // What is left here is a 4xx other than 429, the one case in which the token is sent to this
    // surface.
    std::vector<std::string> schemes;
    collect_challenge_schemes(*anonymous, schemes);
    auto authenticated = send_probe_request(probe_client, Method::Head, index_json_url, token);
    if (!authenticated) return report(reporter, LoginEvent::ProbeFailed{auth::ProbeSurface::Read, authenticated.error()});
    classify_authenticated_read(*authenticated, std::move(schemes), results, reporter);
}

// Only 200 and 401 count as verdicts. A 204, 403 or 404 is reported as unexpected and neither
// accepts nor rejects the token, whereas the read surface takes any 2xx as acceptance and any 4xx
// but 429 as rejection.
void probe_api_surface(const platform::http::Client& probe_client, std::string_view whoami_url,
                       const std::string& token, ProbeResults& results, LoginReporter& reporter) {
    auto response = send_probe_request(probe_client, Method::Get, whoami_url, token);
    if (!response) return report(reporter, LoginEvent::ProbeFailed{auth::ProbeSurface::Api, response.error()});
    const int status = response->status;
    if (in_range(status, 300, 399)) {
        report(reporter, LoginEvent::Redirected{auth::ProbeSurface::Api, location_header_text(*response)});
    } else if (status == 200) {
        // Recorded before the body is read, so the acceptance rests on the status alone.
        results.accepted.push_back(auth::ProbeSurface::Api);
        results.identity = fetch_whoami(*response);
    } else if (status == 401) {
        results.rejected.push_back({auth::ProbeSurface::Api, 401});
    } else if (status == 429) {
        report(reporter, LoginEvent::RateLimited{auth::ProbeSurface::Api});
    } else {
        report_unexpected_status(reporter, auth::ProbeSurface::Api, status);
    }
}

} // namespace bundra::operations
