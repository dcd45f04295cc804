#pragma once

#include <string>

namespace bundra::auth {

// One credential of a URL glob: a user name and password (HTTP basic) or a bearer token with
// the label it is reported under (the `<X>` of `BUNDRA_CRED_<X>`, or a Python policy's label).
class HttpCredential {
public:
    enum class Kind { Basic, Bearer };

    static HttpCredential basic(std::string username, std::string password) {
        return HttpCredential(Kind::Basic, std::move(username), std::move(password));
    }
    static HttpCredential bearer(std::string token, std::string label) {
        return HttpCredential(Kind::Bearer, std::move(token), std::move(label));
    }

    Kind kind() const { return kind_; }
    bool is_basic() const { return kind_ == Kind::Basic; }
    // Basic only.
    const std::string& username() const { return first_; }
    const std::string& password() const { return second_; }
    // Bearer only.
    const std::string& token() const { return first_; }
    const std::string& label() const { return second_; }

private:
    HttpCredential(Kind kind, std::string first, std::string second)
        : kind_(kind), first_(std::move(first)), second_(std::move(second)) {}
    Kind kind_;
    std::string first_;
    std::string second_;
};

// The bearer-only view of a credential: what explains a rejection and what picks the one token
// of `whoami` and `publish`.
struct BearerCredential {
    std::string label;
    std::string token;
};

} // namespace bundra::auth
