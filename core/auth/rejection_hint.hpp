#pragma once

#include "core/auth/auth_spec.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/http_credential.hpp"

#include <string>
#include <string_view>

namespace bundra::auth {

// A failed resolution, as the explanation of rejections needs to see it. The index client's
// errors are described in these terms by whoever holds them.
struct RejectedFetch {
    enum class Form {
        NotIndexProtocol,   // any failure other than the index client's protocol failure
        IndexProtocolOther, // a protocol failure without a JSON-document request behind it
        NoResponse,         // the document request got no response
        Status,             // the document request was answered with an unwanted status
        UnreadableBody,     // the body could not be read
        InvalidJson,        // the body is not valid JSON
    };
    Form form = Form::NotIndexProtocol;
    int status = 0;    // Status only
    std::string url{}; // the document request's URL
};

// Which registered Python exception class is raised.
enum class RaisedClass { Resolution, IndexProtocol, Auth };

struct RaisedFailure {
    RaisedClass raised_class;
    std::string message;
};

// Explains a 401 or 403 by the credentials that were (or were not) configured; every other
// failure keeps its message and gets the class of its kind.
RaisedFailure auth_rejection_message(const RejectedFetch& failure, std::string_view full_message, const AuthSpec& spec,
                                     const GlobCredentials<HttpCredential>& url_credentials);

} // namespace bundra::auth
