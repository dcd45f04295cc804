#pragma once

#include <string_view>

namespace platform::http::detail {

// Whether the TLS library libcurl uses is OpenSSL, as its version text `ssl_version` names it
// (`curl_version_info`): with several built in, the one in use is the name not in parentheses.
bool names_openssl(std::string_view ssl_version);

// Whether the libcurl loaded in this process makes its TLS connections with OpenSSL, so that the
// context its TLS callback is handed is an OpenSSL `SSL_CTX`.
bool libcurl_uses_openssl();

} // namespace platform::http::detail
